// Hands a dictation's result from the phone app to the keyboard through a folder of the shared
// container: one pair of files per dictation id, taken at most once and only while fresh. The files hold
// dictated text, so the folder is private to the user and the files are readable by the owner only.
#pragma once

#include "Basis/Json.h"
#include "Basis/Tijd.h"
#include "Basis/Uuid.h"
#include "Opslag/Berichten.h"

#include <exception>
#include <filesystem>
#include <optional>

namespace zegwerk {

// A record that could not be written as JSON.
struct OngeldigeWaardeFout : std::exception {
    const char* what() const noexcept override { return "ongeldigeWaarde"; }
};

class ResultaatOverdracht {
  public:
    static constexpr double maxLeeftijd = 60;
    // The mark that keeps the folder out of backups, where the file system takes extended attributes.
    static constexpr const char* backupAttribuut = "user.zegwerk.geenBackup";

    struct Metadata {
        Uuid zegwerkId;
        Datum tijd;
        Json naarJson() const;
        static std::optional<Metadata> uitJson(const Json& j);
        friend bool operator==(const Metadata&, const Metadata&) = default;
    };

    // The folder "overdracht" under `basis`.
    explicit ResultaatOverdracht(const std::filesystem::path& basis);
    // Over the app group's shared container; none when it is not available.
    static std::optional<ResultaatOverdracht> appGroup();

    const std::filesystem::path& map() const { return map_; }

    // Writes the ".meta" file, then the ".json" file, each whole or not at all. Throws
    // OngeldigeWaardeFout or std::system_error.
    void schrijf(const Resultaat& resultaat) const;
    // The fresh result of this dictation, removing its files; absent, and nothing removed, when there is
    // no readable file. A broken, foreign or stale result is removed and reads as absent.
    std::optional<Resultaat> haalOp(const Uuid& zegwerkId, Datum nu) const;
    // Removes stale, broken and orphaned results, the temp files of a write that a crash cut short, and the
    // old single result file; the number of ids of which a file was removed.
    int ruimOp(Datum nu) const;
    void wis(const Uuid& zegwerkId) const noexcept;
    bool bestaat(const Uuid& zegwerkId) const;
    bool uitgeslotenVanBackup() const;

  private:
    std::filesystem::path map_;
};

} // namespace zegwerk
