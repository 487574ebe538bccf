// A custom converter shipped in the installation's Custom directory: EPUB
// books. The XHTML documents of the book's spine are written one after
// another in reading order; the conversion kit reads the result as HTML.
// The archive is read with libzip, container.xml and the package document
// with expat. At most kMaxOutput bytes are written, and no entry is
// inflated beyond that (bombs cost bounded time).
#include <expat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kMaxOutput = 64u << 20;
constexpr std::size_t kMaxSpine = 10000;

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// An entry's bytes, at most `limit`; false when it is missing or unreadable.
bool read_entry(zip_t* archive, const std::string& name, std::size_t limit, std::string* out) {
    zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
    if (!file) return false;
    out->clear();
    char buffer[65536];
    zip_int64_t got;
    while (out->size() < limit && (got = zip_fread(file, buffer, sizeof buffer)) > 0)
        out->append(buffer, static_cast<std::size_t>(std::min<zip_int64_t>(got, limit - out->size())));
    const bool ok = got >= 0 || out->size() >= limit;
    zip_fclose(file);
    return ok;
}

std::string_view local_name(const char* name) {
    std::string_view text = name;
    const std::size_t colon = text.rfind(':');  // expat gives "namespace:name" when namespaces are on
    return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

const char* attribute(const char** attributes, std::string_view name) {
    for (int i = 0; attributes[i]; i += 2)
        if (local_name(attributes[i]) == name) return attributes[i + 1];
    return nullptr;
}

// What the two XML files tell: the package's path; its manifest (id ->
// href) and spine (ids in reading order).
struct Package {
    std::string rootfile;
    std::map<std::string, std::string> manifest;
    std::vector<std::string> spine;
};

void on_start(void* data, const char* name, const char** attributes) {
    auto* package = static_cast<Package*>(data);
    const std::string_view element = local_name(name);
    if (element == "rootfile" && package->rootfile.empty()) {
        if (const char* path = attribute(attributes, "full-path")) package->rootfile = path;
    } else if (element == "item") {
        const char* id = attribute(attributes, "id");
        const char* href = attribute(attributes, "href");
        if (id && href) package->manifest[id] = href;
    } else if (element == "itemref" && package->spine.size() < kMaxSpine) {
        if (const char* id = attribute(attributes, "idref")) package->spine.push_back(id);
    }
}

bool parse(const std::string& xml, Package* package) {
    XML_Parser parser = XML_ParserCreateNS(nullptr, ':');
    if (!parser) return false;
    XML_SetUserData(parser, package);
    XML_SetStartElementHandler(parser, on_start);
    const bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A manifest reference, relative to the package's folder, as an entry name:
// percent escapes decoded, "." and ".." resolved, any fragment dropped.
std::string entry_name(const std::string& folder, const std::string& href) {
    std::string decoded;
    for (std::size_t i = 0; i < href.size() && href[i] != '#'; ++i) {
        if (href[i] == '%' && i + 2 < href.size() && hex_digit(href[i + 1]) >= 0 && hex_digit(href[i + 2]) >= 0) {
            decoded += static_cast<char>(hex_digit(href[i + 1]) * 16 + hex_digit(href[i + 2]));
            i += 2;
        } else {
            decoded += href[i];
        }
    }
    std::vector<std::string> parts;
    const std::string path = decoded.empty() || decoded[0] != '/' ? folder + decoded : decoded.substr(1);
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string name;
    for (const std::string& part : parts) name += (name.empty() ? "" : "/") + part;
    return name;
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* ExtensionsSupported() { return "epub"; }

extern "C" __attribute__((visibility("default"))) int ConvertToText(const char* source, int output) {
    int error = 0;
    Archive archive(source ? zip_open(source, ZIP_RDONLY, &error) : nullptr);
    if (!archive) return 0;
    Package package;
    std::string xml;
    if (!read_entry(archive.get(), "META-INF/container.xml", 1u << 20, &xml) || !parse(xml, &package) ||
        package.rootfile.empty() || !read_entry(archive.get(), package.rootfile, 16u << 20, &xml) ||
        !parse(xml, &package))
        return 0;
    const std::size_t slash = package.rootfile.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : package.rootfile.substr(0, slash + 1);
    std::size_t written = 0;
    std::string chapter;
    for (const std::string& id : package.spine) {
        const auto item = package.manifest.find(id);
        if (item == package.manifest.end() || written >= kMaxOutput) continue;
        if (!read_entry(archive.get(), entry_name(folder, item->second), kMaxOutput - written, &chapter)) continue;
        if (!write_all(output, chapter)) return 0;
        written += chapter.size();
    }
    return 1;
}
