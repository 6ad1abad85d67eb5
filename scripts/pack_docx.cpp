// Packs a report template from its unpacked sources: the parts shared by every template, then the
// template's own folder (its files win over shared ones of the same name). The package is the same
// byte for byte on every build: entries sorted, fixed time stamps and attributes.
//
//     pack_docx <out.docx> <common folder> <template folder>
#include <zip.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 2024-01-01 00:00 local time: DOS time stamps have no zone, so any fixed moment will do.
time_t PackFixedTime()
{
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 1;
    t.tm_isdst = 0;
    return std::mktime(&t);
}

void PackCollect(const fs::path &ARoot, std::map<std::string, fs::path> &AFiles)
{
    for (const auto &entry : fs::recursive_directory_iterator(ARoot)) {
        if (!entry.is_regular_file())
            continue;
        AFiles[fs::relative(entry.path(), ARoot).generic_string()] = entry.path();
    }
}

bool PackReadFile(const fs::path &APath, std::string &AData)
{
    std::ifstream in(APath, std::ios::binary);
    if (!in)
        return false;
    AData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: pack_docx <out.docx> <common folder> <template folder>\n");
        return 2;
    }
    const fs::path out = argv[1];
    std::map<std::string, fs::path> files;
    try {
        PackCollect(argv[2], files);
        PackCollect(argv[3], files);
    } catch (const fs::filesystem_error &e) {
        std::fprintf(stderr, "pack_docx: %s\n", e.what());
        return 1;
    }
    if (!files.count("word/document.xml")) {
        std::fprintf(stderr, "pack_docx: %s has no word/document.xml\n", argv[3]);
        return 1;
    }
    // The content types go first, as readers that stream the package expect.
    std::vector<std::string> order;
    if (files.count("[Content_Types].xml"))
        order.push_back("[Content_Types].xml");
    for (const auto &f : files)
        if (f.first != "[Content_Types].xml")
            order.push_back(f.first);

    std::vector<std::string> data(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        if (!PackReadFile(files[order[i]], data[i])) {
            std::fprintf(stderr, "pack_docx: cannot read %s\n", files[order[i]].string().c_str());
            return 1;
        }

    // Written beside the target and renamed, so a failed run never leaves half a package.
    fs::create_directories(out.parent_path().empty() ? fs::path(".") : out.parent_path());
    const fs::path tmp = out.string() + ".tmp";
    fs::remove(tmp);
    int error = 0;
    zip_t *zip = zip_open(tmp.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        std::fprintf(stderr, "pack_docx: cannot create %s\n", tmp.string().c_str());
        return 1;
    }
    const time_t stamp = PackFixedTime();
    for (size_t i = 0; i < order.size(); ++i) {
        zip_source_t *src = zip_source_buffer(zip, data[i].data(), data[i].size(), 0);
        const zip_int64_t index =
            src ? zip_file_add(zip, order[i].c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            if (src)
                zip_source_free(src);
            std::fprintf(stderr, "pack_docx: cannot add %s: %s\n", order[i].c_str(), zip_strerror(zip));
            zip_discard(zip);
            return 1;
        }
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
        zip_file_set_mtime(zip, zip_uint64_t(index), stamp, 0);
        zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, 0100644u << 16);
    }
    if (zip_close(zip) != 0) {
        std::fprintf(stderr, "pack_docx: cannot write %s: %s\n", tmp.string().c_str(), zip_strerror(zip));
        zip_discard(zip);
        return 1;
    }
    std::error_code ec;
    fs::rename(tmp, out, ec);
    if (ec) {
        std::fprintf(stderr, "pack_docx: cannot rename to %s: %s\n", out.string().c_str(),
                     ec.message().c_str());
        return 1;
    }
    return 0;
}
