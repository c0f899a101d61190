// quillrun-catalogue: builds and checks catalogue databases.
//
//   quillrun-catalogue --data DIR --out FILE [--ini FILE]
//       builds the catalogue from the text files of DIR (the starter catalogue in data/)
//   quillrun-catalogue --synthetic small|full|x10 --seed N --out FILE [--ini FILE]
//       builds a generated catalogue of realistic shape; the same seed gives the same content
//   quillrun-catalogue --check FILE [--ini FILE]
//       reopens a catalogue and reports every table, its record count, its indexes, a digest of
//       its content and every broken rule
//
// The database password is QUILLRUN_DB_PASSWORD when set, else [database] password of the
// settings file given with --ini; never an argument, and never printed. A new catalogue is
// written to a temporary file beside FILE and renamed over FILE only when complete and checked.
//
// Exit status: 0 success, 1 failure or a broken catalogue, 2 usage error.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "cli/catalogue/CatalogueBuilder.h"
#include "cli/catalogue/CatalogueText.h"
#include "cli/catalogue/Settings.h"
#include "cli/catalogue/Synthetic.h"

namespace qc = quill::catalogue;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "usage: quillrun-catalogue --data DIR --out FILE [--ini FILE]\n"
    "       quillrun-catalogue --synthetic small|full|x10 --seed N --out FILE [--ini FILE]\n"
    "       quillrun-catalogue --check FILE [--ini FILE]\n"
    "The password is taken from QUILLRUN_DB_PASSWORD or from [database] password of the ini file.\n";

int usage(const std::string& why) {
  if (!why.empty()) std::cerr << "quillrun-catalogue: " << why << "\n";
  std::cerr << kUsage;
  return kExitUsage;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> opts;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return kExitOk;
    }
    if (a != "--data" && a != "--out" && a != "--ini" && a != "--synthetic" && a != "--seed" && a != "--check") {
      return usage("unknown argument \"" + a + "\"");
    }
    if (i + 1 >= argc) return usage(a + " needs a value");
    if (opts.count(a)) return usage(a + " given twice");
    opts[a] = argv[++i];
  }
  auto has = [&](const char* k) { return opts.count(k) > 0; };
  const int modes = int(has("--data")) + int(has("--synthetic")) + int(has("--check"));
  if (modes != 1) return usage("give exactly one of --data, --synthetic and --check");

  try {
    std::optional<std::filesystem::path> ini;
    if (has("--ini")) ini = opts["--ini"];

    if (has("--check")) {
      if (has("--out") || has("--seed")) return usage("--check takes only --ini besides the file");
      const std::string password = qc::databasePassword(ini);
      qc::CheckReport report = qc::checkCatalogue(opts["--check"], password);
      std::cout << report.text();
      return report.ok() ? kExitOk : kExitFailure;
    }

    if (!has("--out")) return usage("--out FILE is missing");
    const std::filesystem::path out = opts["--out"];
    const auto start = std::chrono::steady_clock::now();

    if (has("--data")) {
      if (has("--seed")) return usage("--seed belongs to --synthetic");
      qc::ReadResult read = qc::readCatalogue(opts["--data"]);
      if (!read.ok()) {
        for (const auto& p : read.problems) std::cerr << p.text() << "\n";
        std::cerr << "quillrun-catalogue: " << read.problems.size() << " problems in \"" << opts["--data"]
                  << "\"; nothing was written\n";
        return kExitFailure;
      }
      const std::string password = qc::databasePassword(ini);
      qc::CatalogueWriter writer(out, password);
      qc::writeCatalogue(read.catalogue, writer);
      writer.Commit();
      const auto& c = read.catalogue;
      std::printf("built %s: %zu PC cheats, %zu walkthroughs, %zu console cheats, %zu own entries, %zu links in %.1f s\n",
                  out.string().c_str(), c.cheat.size(), c.walk.size(), c.konsole.size(), c.own.size(),
                  c.links.size(), secondsSince(start));
      return kExitOk;
    }

    auto scale = qc::parseScale(opts["--synthetic"]);
    if (!scale) return usage("--synthetic takes small, full or x10");
    if (!has("--seed")) return usage("--seed N is missing");
    std::uint64_t seed = 0;
    try {
      const std::string& text = opts["--seed"];
      // Digits only: stoull would take a sign or blanks and wrap a negative number around.
      if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        throw std::invalid_argument("seed");
      }
      seed = std::stoull(text);
    } catch (const std::exception&) {
      return usage("--seed takes a non-negative decimal number");
    }
    const std::string password = qc::databasePassword(ini);
    qc::CatalogueWriter writer(out, password);
    int entries = qc::writeSynthetic(*scale, seed, writer);
    writer.Commit();
    std::error_code ec;
    auto size = std::filesystem::file_size(out, ec);
    std::printf("built %s: %d entries (%s, seed %llu), %.1f MB in %.1f s\n", out.string().c_str(), entries,
                opts["--synthetic"].c_str(), static_cast<unsigned long long>(seed), double(size) / 1e6,
                secondsSince(start));
    return kExitOk;
  } catch (const std::exception& e) {
    std::cerr << "quillrun-catalogue: " << e.what() << "\n";
    return kExitFailure;
  }
}
