// Draws the program's icons and writes them as a C++ source of pixel
// tables: the band pictures (shaded balls for hops, shaded upright boxes in
// perspective for destinations, green to red for bands 0 to 4) and the
// program icon. Run by the build; edit the drawing here to change a picture.
// The same drawing of the program icon, at any size, gives the desktop's
// icons as PNG files.
//
// Usage: hopskein-icongen OUTPUT.cpp
//        hopskein-icongen --png SIZE OUTPUT.png   (the program icon)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

struct Rgb {
    double r, g, b;
};

// Bands 0..4: green, yellow-green, yellow, orange, red.
const Rgb kBand[5] = {
    {0.05, 0.70, 0.10}, {0.55, 0.80, 0.05}, {0.95, 0.88, 0.05},
    {0.98, 0.55, 0.05}, {0.88, 0.08, 0.05},
};

const char* const kHopText[5] = {
    "0 - 199ms Response time from a Hop",   "200 - 399ms Response time from a Hop",
    "400 - 599ms Response time from a Hop", "600 - 799ms Response time from a Hop",
    "800 - ???ms Response time from a Hop",
};
const char* const kDestinationText[5] = {
    "0 - 199ms Response time from Destination",   "200 - 399ms Response time from Destination",
    "400 - 599ms Response time from Destination", "600 - 799ms Response time from Destination",
    "800 - ???ms Response time from Destination",
};

struct Picture {
    int size;
    std::vector<std::uint32_t> pixels;
};

std::uint32_t pack(Rgb c, double alpha) {
    auto byte = [](double v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    };
    return byte(alpha) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

Rgb scale(Rgb c, double k) {
    return {c.r * k, c.g * k, c.b * k};
}
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Renders shade(x, y, &colour) -> covered at 4x4 samples per pixel.
template <class Shade> Picture render(int size, Shade shade) {
    Picture p{size, std::vector<std::uint32_t>(static_cast<std::size_t>(size * size))};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgb sum{0, 0, 0};
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    Rgb c;
                    if (shade(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4, &c)) {
                        sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                        ++hits;
                    }
                }
            double a = hits / 16.0;
            p.pixels[static_cast<std::size_t>(y * size + x)] =
                hits ? pack(scale(sum, 1.0 / hits), a) : 0;
        }
    return p;
}

// A ball lit from the upper left, with a highlight.
Picture ball(Rgb base) {
    return render(16, [base](double x, double y, Rgb* out) {
        double cx = 8, cy = 8, r = 7.2;
        double dx = (x - cx) / r, dy = (y - cy) / r, d2 = dx * dx + dy * dy;
        if (d2 > 1)
            return false;
        double z = std::sqrt(1 - d2);
        double lx = -0.45, ly = -0.55, lz = 0.70;
        double diffuse = std::max(0.0, dx * lx + dy * ly + z * lz);
        double spec = std::pow(std::max(0.0, 2 * diffuse * z - lz), 12);
        Rgb c = scale(base, 0.30 + 0.80 * diffuse);
        *out = mix(c, Rgb{1, 1, 1}, std::min(1.0, spec * 0.85));
        if (d2 > 0.80)
            *out = scale(*out, 0.75);
        return true;
    });
}

bool inside(const std::array<double, 8>& q, double x, double y) {
    bool in = false;
    for (int i = 0, j = 3; i < 4; j = i++) {
        double xi = q[2 * i], yi = q[2 * i + 1], xj = q[2 * j], yj = q[2 * j + 1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            in = !in;
    }
    return in;
}

// An upright box seen from above right: a lit top, a front face shaded top
// to bottom and a darker side face, with dark edges.
Picture box(Rgb base) {
    const std::array<double, 8> front = {3, 5.5, 9.5, 5.5, 9.5, 15.5, 3, 15.5};
    const std::array<double, 8> top = {3, 5.5, 6.5, 2, 13, 2, 9.5, 5.5};
    const std::array<double, 8> side = {9.5, 5.5, 13, 2, 13, 12, 9.5, 15.5};
    return render(16, [=](double x, double y, Rgb* out) {
        if (inside(top, x, y))
            *out = mix(base, Rgb{1, 1, 1}, 0.45);
        else if (inside(front, x, y))
            *out = scale(base, 1.05 - 0.35 * (y - 5.5) / 10);
        else if (inside(side, x, y))
            *out = scale(base, 0.55);
        else
            return false;
        bool edge = std::fabs(x - 2.25) < 0.3 || std::fabs(y - 15.25) < 0.3 ||
                    std::fabs(x - 13.75) < 0.3 || std::fabs(y - 1.75) < 0.3 ||
                    (std::fabs(x - 10.5) < 0.3 && y > 5.5) ||
                    (std::fabs(y - 5.5) < 0.3 && x < 10.5);
        if (edge)
            *out = scale(base, 0.30);
        return true;
    });
}

// The program icon: a route of three hops, green to red, on a blue disc.
Picture program(int size) {
    double k = size / 32.0;
    return render(size, [k](double x, double y, Rgb* out) {
        x /= k;
        y /= k;
        double dx = x - 16, dy = y - 16;
        if (dx * dx + dy * dy > 15.5 * 15.5)
            return false;
        *out =
            mix(Rgb{0.10, 0.25, 0.65}, Rgb{0.35, 0.60, 0.95}, std::clamp((32 - y) / 32, 0.0, 1.0));
        const double hops[3][2] = {{8, 23}, {16, 13}, {24, 20}};
        const Rgb colour[3] = {kBand[0], kBand[2], kBand[4]};
        for (int i = 0; i < 2; ++i) {
            double ax = hops[i][0], ay = hops[i][1], bx = hops[i + 1][0], by = hops[i + 1][1];
            double t = std::clamp(((x - ax) * (bx - ax) + (y - ay) * (by - ay)) /
                                      ((bx - ax) * (bx - ax) + (by - ay) * (by - ay)),
                                  0.0, 1.0);
            double ex = ax + t * (bx - ax) - x, ey = ay + t * (by - ay) - y;
            if (ex * ex + ey * ey < 1.4 * 1.4)
                *out = Rgb{1, 1, 1};
        }
        for (int i = 0; i < 3; ++i) {
            double hx = x - hops[i][0], hy = y - hops[i][1];
            if (hx * hx + hy * hy < 4.2 * 4.2)
                *out = scale(colour[i], 1.0 - 0.05 * std::sqrt(hx * hx + hy * hy));
        }
        return true;
    });
}

void writeTable(FILE* f, const std::string& name, const Picture& p) {
    std::fprintf(f, "const std::uint32_t %s[] = {", name.c_str());
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        std::fprintf(f, "%s0x%08X,", i % 8 ? " " : "\n    ", p.pixels[i]);
    std::fprintf(f, "\n};\n");
}

void put32(std::vector<unsigned char>* out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back(static_cast<unsigned char>(v >> shift));
}

// One PNG chunk: length, type, data, and the CRC of type and data.
void chunk(std::vector<unsigned char>* out, const char* type,
           const std::vector<unsigned char>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    uLong crc = crc32(0, out->data() + start, static_cast<uInt>(out->size() - start));
    put32(out, static_cast<std::uint32_t>(crc));
}

// The picture as an 8-bit RGBA PNG without interlace, rows unfiltered.
int writePng(const Picture& p, const char* path) {
    std::vector<unsigned char> raw;
    for (int y = 0; y < p.size; ++y) {
        raw.push_back(0);
        for (int x = 0; x < p.size; ++x) {
            std::uint32_t argb = p.pixels[static_cast<std::size_t>(y * p.size + x)];
            for (int shift : {16, 8, 0, 24})
                raw.push_back(static_cast<unsigned char>(argb >> shift));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
        Z_OK)
        return 0;
    packed.resize(packedSize);
    std::vector<unsigned char> header, png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put32(&header, static_cast<std::uint32_t>(p.size));
    put32(&header, static_cast<std::uint32_t>(p.size));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, no interlace
    chunk(&png, "IHDR", header);
    chunk(&png, "IDAT", packed);
    chunk(&png, "IEND", {});
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return 0;
    bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && written;
}

int programPng(const char* sizeText, const char* path) {
    int size = std::atoi(sizeText);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "icongen: the size must be 16 to 1024 pixels, not %s\n", sizeText);
        return 2;
    }
    if (!writePng(program(size), path)) {
        std::perror(path);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--png")
        return programPng(argv[2], argv[3]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp | --png SIZE OUTPUT.png\n", argv[0]);
        return 2;
    }
    FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f, "// Generated by icongen.cpp; do not edit.\n"
                    "#include \"platform/ui/resource_types.h\"\n\n"
                    "using namespace platform;\n\nnamespace {\n\n");
    // Band icons carry an empty 32x32 picture beside their 16x16 one.
    writeTable(f, "kEmpty32", Picture{32, std::vector<std::uint32_t>(32 * 32, 0)});
    writeTable(f, "kProgram32", program(32));
    writeTable(f, "kProgram16", program(16));
    for (int b = 0; b < 5; ++b) {
        writeTable(f, "kHop" + std::to_string(b), ball(kBand[b]));
        writeTable(f, "kDestination" + std::to_string(b), box(kBand[b]));
    }
    std::fprintf(
        f,
        "const IconImage kProgramImagesFull[] = {{32, 32, kProgram32}, {16, 16, kProgram16}};\n");
    for (int b = 0; b < 5; ++b) {
        std::fprintf(
            f, "const IconImage kHopImages%d[] = {{32, 32, kEmpty32}, {16, 16, kHop%d}};\n", b, b);
        std::fprintf(f,
                     "const IconImage kDestinationImages%d[] = {{32, 32, kEmpty32}, {16, 16, "
                     "kDestination%d}};\n",
                     b, b);
    }
    std::fprintf(f, "\n} // namespace\n\nnamespace res {\n\nextern const IconResource kIcons[];\n"
                    "extern const int kIconCount;\n\nconst IconResource kIcons[] = {\n"
                    "    {103, kProgramImagesFull, 2, \"Hopskein\"},\n");
    for (int b = 0; b < 5; ++b)
        std::fprintf(f, "    {%d, kHopImages%d, 2, \"%s\"},\n", 113 + b, b, kHopText[b]);
    for (int b = 0; b < 5; ++b)
        std::fprintf(f, "    {%d, kDestinationImages%d, 2, \"%s\"},\n", 121 + b, b,
                     kDestinationText[b]);
    std::fprintf(f, "};\nconst int kIconCount = 11;\n\n} // namespace res\n");
    return std::fclose(f) == 0 ? 0 : 1;
}
