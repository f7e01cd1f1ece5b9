// Build-time generator of the embedded interface table: walks the built interface folder,
// stores every file as a Brotli stream keyed by its URL path in a perfect-hash index, records
// the content-security hashes of the scripts and of each document's inline scripts, and writes
// a C++ source defining lanvora::embedded_assets().
//
//   gen_asset_table <interface folder> <output .cpp>

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/html_scan.h"
#include "util/ascii.h"
#include "phf_builder.h"

namespace fs = std::filesystem;
using lanvora::tools::PhfIndex;

namespace {

struct File {
  std::string key;  // "/" + path relative to the folder, '/'-separated
  std::string bytes;
  std::string stored;  // Brotli stream
};

[[noreturn]] void fail(const std::string& msg) {
  std::cerr << "gen_asset_table: " << msg << "\n";
  std::exit(1);
}

bool has_extension(const std::string& key, std::initializer_list<const char*> exts) {
  const std::string ext = lanvora::util::ascii_lower(fs::path(key).extension().string());
  return std::any_of(exts.begin(), exts.end(), [&](const char* e) { return ext == e; });
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) fail("cannot read " + p.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) fail("cannot read " + p.string());
  return ss.str();
}

std::string compress(const std::string& bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) size = bytes.size() + 1024;  // no bound given for inputs this large
  std::string out(std::max<std::size_t>(size, 16), '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    fail("Brotli compression failed");
  out.resize(size);
  return out;
}

// 'sha256-<standard Base64 of the digest>', as a policy writes a hash source.
std::string csp_hash(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr)) fail("SHA-256 failed");
  std::string b64(4 * ((len + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), digest, static_cast<int>(len));
  b64.resize(static_cast<std::size_t>(n));
  return "'sha256-" + b64 + "'";
}

// Hashes of the document's inline scripts: every <script> without src, except JSON data blocks.
std::vector<std::string> inline_script_hashes(std::string_view html) {
  using namespace lanvora::framework;
  std::vector<std::string> out;
  std::size_t from = 0;
  while (auto tag = find_start_tag(html, "script", from)) {
    const std::size_t close = find_end_tag(html, "script", tag->end);
    if (close == std::string_view::npos) break;
    from = close;
    if (tag->attribute("src")) continue;
    const std::string* type = tag->attribute("type");
    if (type && lanvora::util::ascii_lower(*type) == "application/json") continue;
    out.push_back(csp_hash(std::string(html.substr(tag->end, close - tag->end))));
  }
  return out;
}

// A C++ string literal (split over lines) holding exactly `bytes`; octal escapes are always three
// digits long, so a digit that follows one cannot extend it.
void write_literal(std::ostream& os, std::string_view bytes, const char* indent) {
  static const char* kOct = "01234567";
  constexpr std::size_t kLine = 100;
  std::string line;
  os << indent << '"';
  std::size_t col = 0;
  for (unsigned char c : bytes) {
    if (col >= kLine) {
      os << line << "\"\n" << indent << '"';
      line.clear();
      col = 0;
    }
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      line += static_cast<char>(c);
      col += 1;
    } else {
      line += '\\';
      line += kOct[c >> 6];
      line += kOct[(c >> 3) & 7];
      line += kOct[c & 7];
      col += 4;
    }
  }
  os << line << '"';
}

void write_view(std::ostream& os, std::string_view text) {
  os << "std::string_view{";
  write_literal(os, text, "");
  os << ", " << text.size() << "}";
}

void write_displacements(std::ostream& os, const char* name, const PhfIndex& index) {
  if (index.displacements.empty()) return;
  os << "constexpr Displacement " << name << "[] = {";
  for (std::size_t i = 0; i < index.displacements.size(); ++i)
    os << (i ? ", " : "") << "{" << index.displacements[i].d1 << "u, " << index.displacements[i].d2 << "u}";
  os << "};\n";
}

// A file name as it may stand in a // comment: no line breaks, no trailing backslash.
std::string comment_text(std::string_view s) {
  std::string out;
  for (char c : s) out += (c >= 0x20 && c < 0x7f && c != '\\') ? c : '?';
  return out;
}

std::string span_of(const char* name, bool empty) { return empty ? "{}" : name; }

PhfIndex index_of(const std::vector<std::string>& keys, const char* what) {
  auto index = lanvora::tools::build_phf_index(keys);
  if (!index) fail(std::string("no perfect-hash index found for the ") + what);
  return *index;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) fail("usage: gen_asset_table <interface folder> <output .cpp>");
  const fs::path root = argv[1];
  const fs::path output = argv[2];
  std::error_code ec;
  if (!fs::is_directory(root, ec))
    fail("interface folder " + root.string() + " not found; build the interface first (nuxt generate in ui/)");

  std::vector<File> files;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    files.push_back({"/" + fs::relative(it->path(), root).generic_string(), read_file(it->path()), {}});
  }
  if (ec) fail("cannot list " + root.string() + ": " + ec.message());
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });
  if (std::none_of(files.begin(), files.end(), [](const File& f) { return f.key == "/index.html"; }))
    fail("no index.html in " + root.string() + "; build the interface first (nuxt generate in ui/)");
  for (File& f : files) f.stored = compress(f.bytes);

  // Script hashes, by file name with case ignored (the path breaks ties).
  std::vector<const File*> scripts;
  for (const File& f : files)
    if (has_extension(f.key, {".js", ".mjs"})) scripts.push_back(&f);
  std::sort(scripts.begin(), scripts.end(), [](const File* a, const File* b) {
    const std::string na = lanvora::util::ascii_lower(fs::path(a->key).filename().string());
    const std::string nb = lanvora::util::ascii_lower(fs::path(b->key).filename().string());
    return na != nb ? na < nb : a->key < b->key;
  });

  std::vector<std::string> doc_keys;
  std::vector<std::vector<std::string>> doc_hashes;
  for (const File& f : files) {
    if (!has_extension(f.key, {".html", ".htm"})) continue;
    auto hashes = inline_script_hashes(f.bytes);
    if (hashes.empty()) continue;
    doc_keys.push_back(f.key);
    doc_hashes.push_back(std::move(hashes));
  }

  std::vector<std::string> file_keys;
  for (const File& f : files) file_keys.push_back(f.key);
  const PhfIndex file_index = index_of(file_keys, "files");
  const PhfIndex doc_index = index_of(doc_keys, "documents");

  std::ostringstream os;
  os << "// Generated by gen_asset_table from the built interface; do not edit.\n"
        "#include \"framework/embedded_assets.h\"\n\n"
        "namespace {\n"
        "using namespace lanvora::framework;\n\n";
  for (std::size_t s = 0; s < file_index.slots.size(); ++s) {
    const File& f = files[file_index.slots[s]];
    os << "// " << comment_text(f.key) << ": " << f.bytes.size() << " bytes\n"
       << "constexpr char kStored" << s << "[] =\n";
    write_literal(os, f.stored, "    ");
    os << ";\n";
  }
  os << "\nconstexpr AssetEntry kFiles[] = {\n";
  for (std::size_t s = 0; s < file_index.slots.size(); ++s) {
    os << "    {";
    write_view(os, files[file_index.slots[s]].key);
    os << ", std::string_view{kStored" << s << ", sizeof kStored" << s << " - 1}},\n";
  }
  os << "};\n";
  write_displacements(os, "kFileDisplacements", file_index);

  if (!scripts.empty()) {
    os << "\nconstexpr CspHash kScriptHashes[] = {\n";
    for (const File* f : scripts) os << "    {CspHashKind::Script, \"" << csp_hash(f->bytes) << "\"},  // " << comment_text(f->key) << "\n";
    os << "};\n";
  }
  for (std::size_t s = 0; s < doc_index.slots.size(); ++s) {
    os << "constexpr CspHash kDocHashes" << s << "[] = {";
    for (const std::string& h : doc_hashes[doc_index.slots[s]]) os << "{CspHashKind::Script, \"" << h << "\"}, ";
    os << "};\n";
  }
  if (!doc_keys.empty()) {
    os << "constexpr PhfEntry<std::span<const CspHash>> kDocuments[] = {\n";
    for (std::size_t s = 0; s < doc_index.slots.size(); ++s) {
      os << "    {";
      write_view(os, doc_keys[doc_index.slots[s]]);
      os << ", kDocHashes" << s << "},\n";
    }
    os << "};\n";
  }
  write_displacements(os, "kDocumentDisplacements", doc_index);

  os << "\nconstinit const AssetTable kTable{\n"
     << "    {0x" << std::hex << file_index.hash_key << "ULL, kFileDisplacements, kFiles},\n"
     << "    " << span_of("kScriptHashes", scripts.empty()) << ",\n"
     << "    {0x" << doc_index.hash_key << std::dec << "ULL, " << span_of("kDocumentDisplacements", doc_keys.empty())
     << ", " << span_of("kDocuments", doc_keys.empty()) << "},\n"
     << "};\n"
        "}  // namespace\n\n"
        "const lanvora::framework::AssetTable& lanvora::embedded_assets() { return kTable; }\n";

  // Written beside the target and renamed, so a failed run never leaves a half file behind.
  const fs::path tmp = output.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << os.str();
    if (!out.flush()) fail("cannot write " + tmp.string());
  }
  fs::rename(tmp, output, ec);
  if (ec) fail("cannot write " + output.string() + ": " + ec.message());

  std::size_t raw = 0, stored = 0;
  for (const File& f : files) raw += f.bytes.size(), stored += f.stored.size();
  std::cout << "gen_asset_table: " << files.size() << " files, " << stored << " stored bytes for " << raw
            << " bytes, " << scripts.size() << " script hashes, " << doc_keys.size() << " documents\n";
  return 0;
}
