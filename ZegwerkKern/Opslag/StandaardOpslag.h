// A defaults store: named values of a few plain kinds (Boolean, whole number, number, text, bytes),
// like the user defaults a program keeps between runs. The file-backed store keeps one JSON file per
// domain and lets several processes share it without losing a write; the in-memory store serves tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zegwerk {

// Raw bytes, kept apart from text so a reader can tell the two kinds apart.
struct Gegevens {
    std::string bytes;
    friend bool operator==(const Gegevens&, const Gegevens&) = default;
};

using StandaardWaarde = std::variant<bool, int64_t, double, std::string, Gegevens>;

// What became of a change: saved; not saved because the disk or the folder refused it; or not saved
// because the store would grow past its cap: the file is full, while the disk may be fine. Reads as true
// when saved.
class Bewaard {
  public:
    constexpr Bewaard(bool gelukt = true) : uitkomst_(gelukt ? Uitkomst::gelukt : Uitkomst::mislukt) {}
    static constexpr Bewaard vol() {
        Bewaard b(false);
        b.uitkomst_ = Uitkomst::vol;
        return b;
    }
    constexpr operator bool() const { return uitkomst_ == Uitkomst::gelukt; }
    constexpr bool isVol() const { return uitkomst_ == Uitkomst::vol; }

  private:
    enum class Uitkomst { gelukt, mislukt, vol };
    Uitkomst uitkomst_;
};

// The contents of a store as one change sees them, with the keys it changed.
class StandaardInhoud {
  public:
    // A value that is present but of a kind this store cannot read is kept as none.
    using Waarden = std::map<std::string, std::optional<StandaardWaarde>, std::less<>>;

    StandaardInhoud() = default;
    explicit StandaardInhoud(Waarden waarden) : waarden_(std::move(waarden)) {}

    // None when absent or not readable.
    std::optional<StandaardWaarde> waarde(std::string_view sleutel) const;
    std::optional<Gegevens> gegevens(std::string_view sleutel) const;
    // Whether the key holds anything at all, readable or not.
    bool bevat(std::string_view sleutel) const;
    std::vector<std::string> sleutels() const;

    void zet(const std::string& sleutel, StandaardWaarde waarde);
    void verwijder(const std::string& sleutel);

    const Waarden& waarden() const { return waarden_; }
    const std::set<std::string, std::less<>>& gewijzigd() const { return gewijzigd_; }

  private:
    Waarden waarden_;
    std::set<std::string, std::less<>> gewijzigd_;
};

class StandaardOpslag {
  public:
    virtual ~StandaardOpslag() = default;

    // The whole store as it is now.
    virtual StandaardInhoud momentopname() const = 0;

    // Runs `wijziging` on the current contents and saves what it changed as one step: no other writer of
    // the same store, in this process or another, comes in between. When `wijziging` throws nothing is
    // saved and the exception passes on. False when the change could not be saved.
    virtual Bewaard wijzig(const std::function<void(StandaardInhoud&)>& wijziging) = 0;

    std::optional<StandaardWaarde> waarde(std::string_view sleutel) const {
        return momentopname().waarde(sleutel);
    }

    // A store kept where it could not be read (damaged, outsized, no store at all) is moved aside now,
    // whole and unchanged, and the store starts empty; answers where the old one was kept. None when the
    // store reads, is empty or absent, or cannot be moved.
    virtual std::optional<std::filesystem::path> zetOnleesbaarOpzij() { return std::nullopt; }
    Bewaard zet(const std::string& sleutel, StandaardWaarde waarde);
    Bewaard verwijder(const std::string& sleutel);
};

class GeheugenStandaardOpslag final : public StandaardOpslag {
  public:
    StandaardInhoud momentopname() const override;
    Bewaard wijzig(const std::function<void(StandaardInhoud&)>& wijziging) override;

  private:
    mutable std::mutex slot_;
    StandaardInhoud::Waarden waarden_;
};

// One JSON object per file, key to value; bytes are written as {"data": "<base64>"}. Every change takes
// an exclusive lock on "<file>.lock", reads the file afresh, and replaces it through a temporary file
// (mode 0600) and a rename, so readers see the old or the new file, never half of one. A file that
// cannot be read as a JSON object reads as empty; the first change afterwards keeps a copy of it beside
// the file ("<file>.kapot-<ms>") before writing anew; zetOnleesbaarOpzij() moves it there at once. Anything
// but a regular file of at most 8 MB at the path (a FIFO, a link to a device) counts as such a file and is
// moved aside whole. Nothing the store could not read is ever deleted. A symbolic link to a
// regular file stays a link: the write replaces its target. A change that would take the file past 8 MB
// fails as `Bewaard::vol()` and leaves the file as it was, and so does (as a plain failure) a value that
// would not read back as itself (text that is no valid UTF-8, a number that is not finite). A value kept
// from the file may nest as deep as any document the core reads. A lock that is no regular file (a
// symbolic link, a FIFO) is replaced by one.
class BestandStandaardOpslag final : public StandaardOpslag {
  public:
    explicit BestandStandaardOpslag(std::filesystem::path bestand);

    // The store of a domain ("design.korbelin.zegwerk", the app group, ...) in mappen::configMap().
    // None when there is no configuration folder or the name could leave it.
    static std::shared_ptr<BestandStandaardOpslag> voorDomein(std::string_view domein);

    const std::filesystem::path& bestand() const { return bestand_; }

    StandaardInhoud momentopname() const override;
    Bewaard wijzig(const std::function<void(StandaardInhoud&)>& wijziging) override;
    std::optional<std::filesystem::path> zetOnleesbaarOpzij() override;

  private:
    std::filesystem::path bestand_;
};

} // namespace zegwerk
