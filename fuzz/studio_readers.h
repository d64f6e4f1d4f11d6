#pragma once
#include "fuzz/fuzz_support.h"
#include <span>

namespace kvl::fuzz {

// The studio's file readers as the studio files target numbers them (its first byte, modulo 15).
enum class StudioReader {
    Project, Catalogue, Irc, Rsc, Rin, Macro, Email, PortFile,
    NamesInFolder, // the variable names or the macro list of a project folder
    EmailList, Fwq, Relay, VariableFile, InputEvents, Eib,
};

// Runs one reader on the rest of `in`; `n` gives its sizes and limits.
void read_studio_file(StudioReader reader, int n, Input& in);

// The readers of each record target (<name>.cpp runs them; the seed writer fills its corpus).
using R = StudioReader;
inline constexpr StudioReader kAllStudioReaders[] = {R::Project, R::Catalogue, R::Irc, R::Rsc, R::Rin, R::Macro,
    R::Email, R::PortFile, R::NamesInFolder, R::EmailList, R::Fwq, R::Relay, R::VariableFile, R::InputEvents, R::Eib};
inline constexpr StudioReader kRinReaders[] = {R::Rin};
inline constexpr StudioReader kEibReaders[] = {R::Eib};
inline constexpr StudioReader kProjectReaders[] = {R::Project};
inline constexpr StudioReader kMacroReaders[] = {R::Macro, R::NamesInFolder, R::InputEvents};
inline constexpr StudioReader kEmailReaders[] = {R::Email, R::EmailList};
inline constexpr StudioReader kPortReaders[] = {R::Irc, R::Rsc, R::PortFile};
inline constexpr StudioReader kNameReaders[] = {R::Relay, R::VariableFile, R::NamesInFolder};

struct StudioTarget {
    const char* name;
    std::span<const StudioReader> readers;
};
inline constexpr StudioTarget kStudioTargets[] = {{"studio_files", kAllStudioReaders}, {"rin_records", kRinReaders},
    {"eib_records", kEibReaders}, {"project_records", kProjectReaders}, {"macro_records", kMacroReaders},
    {"email_records", kEmailReaders}, {"port_records", kPortReaders}, {"name_records", kNameReaders}};

// A target's body: with several readers the first byte chooses among them (modulo their number),
// the next byte is `n` and the rest is the file.
int run_studio_readers(std::span<const StudioReader> readers, const uint8_t* data, size_t size);

} // namespace kvl::fuzz
