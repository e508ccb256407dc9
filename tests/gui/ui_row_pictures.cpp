// The pictures rows are drawn from: texts drawn as masks and inked must
// come out as Qt draws the same glyphs, every glyph in its place and every
// look in its colours; and no kept picture outlives the colours it was
// drawn in.
#include "ui_recorder.h"

#include "platform/ui/internal.h"
#include "platform/ui/row_view.h"
#include "platform/ui/text_images.h"
#include "resources/resource.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBackingStore>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QPainter>
#include <QRawFont>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace platform {
namespace {

constexpr int kW = 420, kH = 16, kX = 2;

int baselineOf(const QFont& font) {
    QFontMetrics m(font);
    return (kH - m.height()) / 2 + m.ascent();
}

// Qt's own drawing of text in pen on back: glyph by glyph at the font's
// advances for printable ASCII (as the masks set it), else laid out.
QImage qtDrawing(const QString& text, const QFont& font, QColor pen, QColor back,
                 QImage::Format format) {
    QImage out(kW, kH, format);
    out.fill(back);
    QPainter p(&out);
    p.setPen(pen);
    bool ascii = std::all_of(text.begin(), text.end(),
                             [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7e; });
    if (!ascii) {
        p.setFont(font);
        p.drawText(kX, baselineOf(font), text);
        return out;
    }
    QRawFont raw = QRawFont::fromFont(font);
    QList<quint32> glyphs = raw.glyphIndexesForString(text);
    QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    QList<QPointF> at;
    qreal x = kX;
    for (const QPointF& a : advances) {
        at.append(QPointF(x, baselineOf(font)));
        x += a.x();
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(at);
    p.drawGlyphRun(QPointF(0, 0), run);
    return out;
}

// The largest difference of one channel between two pictures of a size.
int largestDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

// One past the rightmost column with any coverage.
int coveredWidth(const QImage& mask) {
    int width = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (mask.constScanLine(y)[x])
                width = std::max(width, x + 1);
    return width;
}

const QString kTexts[] = {
    "Reply from 198.51.100.65: bytes=0 time=610ms TTL=253 Avg time=610ms",
    "(203.0.113.129) r3.example.net",
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~",
    QString::fromUtf8("(192.0.2.7) z\xc3\xbcrich-\xe2\x82\xac.example"), // through the layout
};

TEST(TextMasks, CoverWhatQtsGlyphsCover) {
    TextMasks masks;
    for (const QString& text : kTexts) {
        QImage mask = masks.mask(text, dialogFont(), kW, kH, kX);
        ASSERT_EQ(mask.format(), QImage::Format_Grayscale8);
        QImage reference =
            qtDrawing(text, dialogFont(), Qt::white, Qt::black, QImage::Format_Grayscale8);
        // A glyph a quarter pixel out of place differs by some sixty.
        EXPECT_LE(largestDifference(mask.convertToFormat(QImage::Format_RGB32),
                                    reference.convertToFormat(QImage::Format_RGB32)),
                  2)
            << text.toStdString();
        EXPECT_GE(masks.width(text, dialogFont()) + kX + 2, coveredWidth(mask))
            << text.toStdString();
    }
}

TEST(TextMasks, InkedInEachLookAsQtDrawsIt) {
    struct Look {
        QColor pen, back;
    } looks[] = {
        {Qt::black, Qt::white},
        {Qt::white, QColor(0, 0, 128)},
        {Qt::black, QColor(240, 240, 240)},
        {QColor(200, 30, 90), QColor(20, 200, 40)},
    };
    TextMasks masks;
    for (const Look& look : looks)
        for (const QString& text : kTexts) {
            QImage inked =
                Ink(look.pen, look.back).picture(masks.mask(text, dialogFont(), kW, kH, kX));
            QImage reference =
                qtDrawing(text, dialogFont(), look.pen, look.back, QImage::Format_RGB32);
            EXPECT_LE(largestDifference(inked, reference), 2)
                << text.toStdString() << " in " << look.pen.name().toStdString() << " on "
                << look.back.name().toStdString();
        }
}

// Every cover from bare to full, eight at a time and one by one, blends
// pen and back channel by channel, rounded to the nearest.
TEST(TextMasks, InkBlendsEveryCoverExactly) {
    QImage mask(256 + 3, 2, QImage::Format_Grayscale8); // 259: the last three one by one
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < mask.width(); ++x)
            mask.scanLine(y)[x] = static_cast<uchar>(y == 0 ? x % 256 : 255 - x % 256);
    const QColor pairs[][2] = {{Qt::black, Qt::white},
                               {Qt::white, QColor(0, 0, 128)},
                               {QColor(200, 30, 90), QColor(20, 200, 40)},
                               {QColor(7, 7, 7), QColor(7, 7, 7)}};
    for (const auto& pair : pairs) {
        QImage inked = Ink(pair[0], pair[1]).picture(mask);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < mask.width(); ++x) {
                const int a = mask.constScanLine(y)[x];
                auto mix = [a](int p, int b) { return (p * a + b * (255 - a) + 127) / 255; };
                const QRgb got = inked.pixel(x, y);
                ASSERT_EQ(got, qRgb(mix(pair[0].red(), pair[1].red()),
                                    mix(pair[0].green(), pair[1].green()),
                                    mix(pair[0].blue(), pair[1].blue())))
                    << "cover " << a << " at " << x << "," << y;
            }
    }
}

// What a view's rows show, drawn as a paint draws them.
QImage rowsOf(Window view) {
    auto* area = qobject_cast<QAbstractScrollArea*>(live(view)->widget.data());
    return area->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int pixelsOf(const QImage& picture, QRgb colour) {
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            n += (picture.pixel(x, y) | 0xff000000) == (colour | 0xff000000);
    return n;
}

// A palette that has white nowhere.
QPalette darkPalette() {
    QPalette p;
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r)
            p.setColor(QPalette::ColorGroup(g), QPalette::ColorRole(r), QColor(90, 90, 90));
    p.setColor(QPalette::Base, QColor(40, 80, 120));
    p.setColor(QPalette::Text, QColor(250, 250, 0));
    p.setColor(QPalette::Highlight, QColor(150, 20, 20));
    p.setColor(QPalette::HighlightedText, QColor(0, 250, 250));
    return p;
}

// count lines of the length of a reply line in the log of dialog d.
Window logWithLines(Window d, int count) {
    Window log = dialogItem(d, res::LogPane);
    for (int i = 0; i < count; ++i)
        listAddString(log, "Reply from 192.0.2.1: bytes=32 time=3ms TTL=255 Avg time=3ms");
    return log;
}

TEST(RowPictures, ANewPaletteLeavesNoRowInTheOldColours) {
    recorder::run(res::MainDialog, [](Window d) {
        Window log = logWithLines(d, 30);
        listSetCurSel(log, 29);
        Window tree = dialogItem(d, res::RouteTreeView);
        TreeItemFields f;
        f.mask = TVIF_TEXT | TVIF_CHILDREN;
        f.children = 1;
        f.text = "<LocalHost>";
        TreeItem root = treeInsertSorted(tree, nullptr, f);
        for (const char* label : {"(192.0.2.1)", "(192.0.2.2)", "(192.0.2.3)"}) {
            f.text = label;
            treeSelect(tree, treeInsertSorted(tree, root, f));
        }
        const QRgb white = qRgb(255, 255, 255);
        for (Window view : {log, tree}) {
            updateWindow(view); // the pictures are kept
            ASSERT_GT(pixelsOf(rowsOf(view), white), 0);
            live(view)->widget->setPalette(darkPalette());
            EXPECT_EQ(pixelsOf(rowsOf(view), white), 0);
            EXPECT_GT(pixelsOf(rowsOf(view), qRgb(40, 80, 120)), 0);
        }
    });
}

// The views' scroll bars write their pages themselves; they must look as
// the application's style draws them.
TEST(RowPictures, ScrollBarsLookAsTheStyleDrawsThem) {
    recorder::run(res::MainDialog, [](Window d) {
        Window log = logWithLines(d, 60);
        listSetCurSel(log, 20);
        test::processEvents(20);
        auto* area = qobject_cast<QAbstractScrollArea*>(live(log)->widget.data());
        QScrollBar* bar = area->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        ASSERT_GT(bar->value(), 0);
        ASSERT_LT(bar->value(), bar->maximum()); // pages above and below the slider
        QImage drawn = bar->grab().toImage();
        QStyle* own = bar->style();
        std::unique_ptr<QStyle> plain(QStyleFactory::create(QApplication::style()->name()));
        bar->setStyle(plain.get());
        QImage expected = bar->grab().toImage();
        bar->setStyle(own);
        EXPECT_EQ(largestDifference(drawn.convertToFormat(QImage::Format_RGB32),
                                    expected.convertToFormat(QImage::Format_RGB32)),
                  0);
    });
}

// What the screen shows of a view: its part of the window's backing store.
QImage screenOf(Window view) {
    auto* area = qobject_cast<QAbstractScrollArea*>(live(view)->widget.data());
    QWidget* port = area->viewport();
    const auto* image = static_cast<const QImage*>(port->backingStore()->paintDevice());
    return image->copy(QRect(port->mapTo(port->window(), QPoint(0, 0)), port->size()))
        .convertToFormat(QImage::Format_RGB32);
}

void press(Window view, Qt::Key key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(live(view)->widget.data(), &down);
}

// Views paint themselves straight into the backing store, only the places
// that changed: after each step the screen must show what a whole paint of
// the view draws, also where a row grew narrower or moved, and after the
// colours changed.
TEST(RowPictures, TheScreenShowsWhatAWholePaintDraws) {
    recorder::run(res::MainDialog, [](Window d) {
        Window log = dialogItem(d, res::LogPane), tree = dialogItem(d, res::RouteTreeView);
        TreeItem root = nullptr, deepest = nullptr, middle = nullptr;
        auto label = [&](TreeItem item, const char* text) {
            TreeItemFields f;
            f.mask = TVIF_TEXT;
            f.text = text;
            treeSetItem(tree, item, f);
        };
        struct Step {
            const char* what;
            Window view;
            std::function<void()> act;
        };
        const Step steps[] = {
            {"a few lines", log, [&] { logWithLines(d, 3); }},
            {"lines past the bottom, the last selected", log,
             [&] {
                 logWithLines(d, 40);
                 listSetCurSel(log, 42);
             }},
            {"a line further up selected", log, [&] { listSetCurSel(log, 20); }},
            {"the focus on the log", log, [&] { setFocus(log); }},
            {"the selection moved by a key", log, [&] { press(log, Qt::Key_Down); }},
            {"the focus elsewhere", log, [&] { setFocus(tree); }},
            {"new colours", log, [&] { live(log)->widget->setPalette(darkPalette()); }},
            {"the log emptied", log, [&] { listResetContent(log); }},
            {"a root and a chain of 30 nodes, the last selected", tree,
             [&] {
                 TreeItemFields f;
                 f.mask = TVIF_TEXT | TVIF_CHILDREN;
                 f.children = 1;
                 f.text = "<LocalHost>";
                 root = deepest = treeInsertSorted(tree, nullptr, f);
                 for (int i = 0; i < 30; ++i) {
                     std::string text = "(192.0.2." + std::to_string(i + 1) + ")";
                     f.text = text.c_str();
                     deepest = treeInsertSorted(tree, deepest, f);
                     if (i == 10)
                         middle = deepest;
                     treeSelect(tree, deepest);
                 }
             }},
            {"a node in the middle selected", tree, [&] { treeSelect(tree, middle); }},
            {"its label longer", tree,
             [&] { label(middle, "(192.0.2.11) a-much-longer-name.example.net"); }},
            {"its label shorter again", tree, [&] { label(middle, "(192.0.2.11)"); }},
            {"the chain closed at its top", tree,
             [&] {
                 treeSelect(tree, root);
                 press(tree, Qt::Key_Minus);
             }},
            {"and opened again", tree, [&] { press(tree, Qt::Key_Plus); }},
            {"new colours", tree, [&] { live(tree)->widget->setPalette(darkPalette()); }},
            {"the tree emptied", tree, [&] { treeDeleteAll(tree); }},
        };
        for (const Step& step : steps) {
            step.act();
            updateWindow(step.view);
            EXPECT_EQ(largestDifference(screenOf(step.view), rowsOf(step.view)), 0) << step.what;
            test::processEvents(kRowViewFrameMs + 4); // and the frame after it
            EXPECT_EQ(largestDifference(screenOf(step.view), rowsOf(step.view)), 0)
                << step.what << ", a frame later";
        }
    });
}

// A worker's call that asks for a paint is answered first and the view
// paints next: before anything the worker asks after it, and within any
// loop the call itself runs that waits for events.
TEST(RowPictures, APaintAskedForByAWorkersCallComesBeforeItsNextCall) {
    recorder::run(res::MainDialog, [](Window d) {
        Window log = dialogItem(d, res::LogPane);
        struct Call {
            Window log;
            bool innerLoop;
            int paintsBefore = 0, paintsInLoop = 0;
        };
        auto addLine = [](void* p) {
            auto* call = static_cast<Call*>(p);
            call->paintsBefore = test::paintCount(call->log);
            listSetCurSel(call->log, listAddString(call->log, "Reply from 192.0.2.1: bytes=32"));
            updateWindow(call->log);
            if (call->innerLoop) { // one that waits for events, as a message box's does
                test::processEvents(2);
                call->paintsInLoop = test::paintCount(call->log);
            }
        };
        auto check = [](void* p) {
            auto* call = static_cast<Call*>(p);
            EXPECT_GT(test::paintCount(call->log), call->paintsBefore);
            EXPECT_EQ(largestDifference(screenOf(call->log), rowsOf(call->log)), 0);
        };
        recorder::onWorker([&] {
            for (int i = 0; i < 30; ++i) { // past the bottom: each line moves them all
                Call call{log, i % 10 == 9};
                callOnUiThread(addLine, &call);
                callOnUiThread(check, &call);
                if (call.innerLoop) {
                    EXPECT_GT(call.paintsInLoop, call.paintsBefore) << i;
                }
            }
        });
    });
}

} // namespace
} // namespace platform
