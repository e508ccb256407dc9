// INI files: a line-based reader and a writer that changes one line and keeps
// every other byte, replacing the file atomically.
#include "platform/profile.h"

#include "platform/eintr.h"
#include "platform/errors.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// The settings folder and a new file are their user's alone; an existing
// file keeps every bit of its mode.
constexpr mode_t kFolderMode = S_IRWXU;
constexpr mode_t kNewFileMode = S_IRUSR | S_IWUSR;
constexpr mode_t kModeBits = S_ISUID | S_ISGID | S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO;

// One line of the content: [begin, end) is its text, [end, next) its line ending.
struct Line {
    std::size_t begin, end, next;
};

// The UTF-8 byte-order mark that some editors put first: it belongs to no
// line, and a write keeps it where it was.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::size_t markLength(std::string_view content) {
    return content.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
}

std::vector<Line> splitLines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t pos = markLength(content);
    while (pos < content.size()) {
        std::size_t nl = content.find('\n', pos);
        std::size_t next = nl == std::string_view::npos ? content.size() : nl + 1;
        std::size_t end = nl == std::string_view::npos ? content.size() : nl;
        if (nl != std::string_view::npos && end > pos && content[end - 1] == '\r')
            --end;
        lines.push_back({pos, end, next});
        pos = next;
    }
    return lines;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// What a line is, and for sections and keys, its name.
enum class Kind { Other, Section, Key };
struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name;
    std::size_t valueAt = 0; // for keys: offset of the value in the line, blanks skipped
};

Parsed parseLine(std::string_view text) {
    Parsed p;
    std::string_view t = trim(text);
    if (t.empty() || t.front() == ';' || t.front() == '#')
        return p;
    if (t.front() == '[') {
        std::size_t close = t.find(']');
        if (close != std::string_view::npos) {
            p.kind = Kind::Section;
            p.name = trim(t.substr(1, close - 1));
        }
        return p;
    }
    std::size_t eq = text.find('=');
    if (eq == std::string_view::npos)
        return p;
    p.kind = Kind::Key;
    p.name = trim(text.substr(0, eq));
    std::size_t v = eq + 1;
    while (v < text.size() && isBlank(text[v]))
        ++v;
    p.valueAt = v;
    return p;
}

// Where a key stands: the index of its section line and of its key line,
// with the last key line of that section (where a new key would follow).
struct Place {
    int section = -1, key = -1, lastKey = -1;
};

Place findKey(std::string_view content, const std::vector<Line>& lines, std::string_view section,
              std::string_view key) {
    Place place;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Parsed p = parseLine(content.substr(lines[i].begin, lines[i].end - lines[i].begin));
        if (p.kind == Kind::Section) {
            if (place.section >= 0)
                break;
            if (sameName(p.name, section))
                place.section = static_cast<int>(i);
        } else if (p.kind == Kind::Key && place.section >= 0) {
            place.lastKey = static_cast<int>(i);
            if (place.key < 0 && sameName(p.name, key))
                place.key = static_cast<int>(i);
        }
    }
    return place;
}

std::uint32_t readNumber(std::string_view v) {
    std::size_t i = 0;
    bool negative = i < v.size() && v[i] == '-';
    if (negative)
        ++i;
    std::uint32_t n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
        n = n * 10u + static_cast<std::uint32_t>(v[i] - '0');
    return negative ? 0u - n : n;
}

bool holdsLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

std::string configDirectory() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/hopskein";
    const char* home = std::getenv("HOME");
    std::string base;
    if (home && home[0] == '/') {
        base = home;
    } else {
        passwd* pw = getpwuid(getuid());
        base = pw && pw->pw_dir ? pw->pw_dir : "/tmp";
    }
    return base + "/.config/hopskein";
}

// mkdir -p for the settings folder; private to its user.
bool makeDirectories(const std::string& dir) {
    for (std::size_t slash = 1; slash != std::string::npos;) {
        slash = dir.find('/', slash + 1);
        std::string part = dir.substr(0, slash);
        if (mkdir(part.c_str(), kFolderMode) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool readWholeFile(const std::string& path, std::string* out, bool* exists, mode_t* mode) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *exists = false;
        return errno == ENOENT;
    }
    *exists = true;
    struct stat st {};
    if (fstat(fd, &st) == 0)
        *mode = st.st_mode & kModeBits;
    char buf[8192];
    for (;;) {
        ssize_t n = retryOnInterrupt([&] { return read(fd, buf, sizeof buf); });
        if (n < 0) {
            int err = errno;
            close(fd);
            errno = err;
            return false;
        }
        if (n == 0)
            break;
        out->append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
}

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n =
            retryOnInterrupt([&] { return write(fd, data.data() + done, data.size() - done); });
        if (n <= 0) {
            if (n == 0)
                errno = EIO; // no progress and no reason given
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes data to a temporary file beside path and renames it over path, so
// that path holds either the old or the whole new content. On failure errno
// is the first failed call's.
bool replaceFile(const std::string& path, const std::string& data, mode_t mode) {
    std::size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = dir + "/." + base + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    int err = 0;
    if (fchmod(fd, mode) != 0 || !writeAll(fd, data) || fsync(fd) != 0)
        err = errno;
    if (close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && rename(temp.c_str(), path.c_str()) == 0)
        return true;
    if (err == 0)
        err = errno;
    unlink(temp.c_str());
    errno = err;
    return false;
}

// A write that failed for the reason err (an errno value).
int writeFailed(int err) {
    SetLastError(static_cast<std::uint32_t>(err));
    return 0;
}

} // namespace

std::uint32_t profileTextReadInt(std::string_view content, std::string_view section,
                                 std::string_view key, std::uint32_t defaultValue) {
    section = trim(section);
    key = trim(key);
    std::vector<Line> lines = splitLines(content);
    Place place = findKey(content, lines, section, key);
    if (place.key < 0)
        return defaultValue;
    const Line& line = lines[static_cast<std::size_t>(place.key)];
    std::string_view text = content.substr(line.begin, line.end - line.begin);
    return readNumber(text.substr(parseLine(text).valueAt));
}

std::optional<std::string> profileTextWrite(std::string_view content, std::string_view section,
                                            std::string_view key, std::string_view value) {
    section = trim(section);
    key = trim(key);
    if (section.empty() || key.empty() || holdsLineBreak(section) || holdsLineBreak(key) ||
        holdsLineBreak(value) || key.find('=') != std::string_view::npos ||
        key.find_first_of(";#[") == 0 || section.find(']') != std::string_view::npos)
        return std::nullopt;
    std::vector<Line> lines = splitLines(content);
    std::string eol = "\n";
    if (!lines.empty() && lines[0].next > lines[0].end + 1)
        eol = "\r\n";
    std::string keyLine = std::string(key) + "=" + std::string(value);
    Place place = findKey(content, lines, section, key);
    std::string out;
    if (place.key >= 0) {
        const Line& line = lines[static_cast<std::size_t>(place.key)];
        std::string_view text = content.substr(line.begin, line.end - line.begin);
        std::size_t cut = line.begin + parseLine(text).valueAt;
        out.append(content.substr(0, cut)).append(value).append(content.substr(line.end));
        return out;
    }
    if (place.section >= 0) {
        int after = place.lastKey >= 0 ? place.lastKey : place.section;
        const Line& line = lines[static_cast<std::size_t>(after)];
        out.append(content.substr(0, line.next));
        if (line.next == line.end)
            out.append(eol); // the line closed the file without an ending
        out.append(keyLine).append(eol).append(content.substr(line.next));
        return out;
    }
    out.append(content);
    if (out.size() > markLength(content) && out.back() != '\n')
        out.append(eol);
    out.append("[").append(section).append("]").append(eol).append(keyLine).append(eol);
    return out;
}

std::string profilePath(const char* file) {
    std::string name = file ? file : "";
    if (name.find('/') != std::string::npos)
        return name;
    return configDirectory() + "/" + name;
}

std::uint32_t profileReadInt(const char* section, const char* key, std::uint32_t defaultValue,
                             const char* file) {
    std::string content;
    bool exists = false;
    mode_t mode = kNewFileMode;
    if (!section || !key || !file || !readWholeFile(profilePath(file), &content, &exists, &mode) ||
        !exists)
        return defaultValue;
    return profileTextReadInt(content, section, key, defaultValue);
}

int profileWriteString(const char* section, const char* key, const char* value, const char* file) {
    if (!section || !key || !value || !file || !*file)
        return writeFailed(EINVAL);
    std::string path = profilePath(file);
    if (std::string(file).find('/') == std::string::npos && !makeDirectories(configDirectory()))
        return writeFailed(errno);
    // A file that is a symbolic link is replaced where it really lives,
    // so that the link stays a link.
    if (char* real = realpath(path.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    std::string content;
    bool exists = false;
    mode_t mode = kNewFileMode;
    if (!readWholeFile(path, &content, &exists, &mode))
        return writeFailed(errno);
    // A file its owner made read-only stays as it is, as the system's own
    // profile writer leaves it; replacing it by a rename would not ask.
    if (exists && ((mode & S_IWUSR) == 0 || access(path.c_str(), W_OK) != 0))
        return writeFailed(EACCES);
    std::optional<std::string> updated = profileTextWrite(content, section, key, value);
    if (!updated)
        return writeFailed(EINVAL);
    return replaceFile(path, *updated, mode) ? 1 : writeFailed(errno);
}

} // namespace platform
