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
#include <system_error>
#include <variant>
#include <vector>

namespace zegwerk {

// Raw bytes, kept apart from text so a reader can tell the two kinds apart.
struct Gegevens {
    std::string bytes;
    friend bool operator==(const Gegevens&, const Gegevens&) = default;
};

using StandaardWaarde = std::variant<bool, int64_t, double, std::string, Gegevens>;

// What became of a change: saved; not saved because the disk or the folder refused it; not saved
// because the store would grow past its cap: the file is full, while the disk may be fine; or not saved
// because the store's file is there but could not be read or moved aside, so it is left as it is (the
// store tells that through StandaardOpslag::bijOnleesbaar). Reads as true when saved.
class Bewaard {
  public:
    constexpr Bewaard(bool gelukt = true) : uitkomst_(gelukt ? Uitkomst::gelukt : Uitkomst::mislukt) {}
    static constexpr Bewaard vol() { return Bewaard(Uitkomst::vol); }
    static constexpr Bewaard onleesbaar() { return Bewaard(Uitkomst::onleesbaar); }
    constexpr operator bool() const { return uitkomst_ == Uitkomst::gelukt; }
    constexpr bool isVol() const { return uitkomst_ == Uitkomst::vol; }
    constexpr bool isOnleesbaar() const { return uitkomst_ == Uitkomst::onleesbaar; }

  private:
    enum class Uitkomst { gelukt, mislukt, vol, onleesbaar };
    constexpr explicit Bewaard(Uitkomst u) : uitkomst_(u) {}
    Uitkomst uitkomst_;
};

// What a store found when its file could not be read.
struct OnleesbareOpslag {
    enum class Soort {
        // Kept aside whole at `bewaard`; the store goes on without it.
        opzijGezet,
        // The system refuses to read it (`fout`: rights, I/O). It is left as it is and nothing is saved.
        nietTeLezen,
        // Not readable as a store, and it could not be moved aside (`fout`). Likewise left and nothing
        // saved.
        nietOpzij,
        // Emptied while the store held settings it had read or written: those were written again with
        // the change. Nothing is kept aside, an empty file holds nothing. Told once a run.
        geleegd,
    };
    Soort soort = Soort::opzijGezet;
    std::filesystem::path bestand;
    std::optional<std::filesystem::path> bewaard;
    std::error_code fout;
    // Whether the store had read its file before in this run: then what it read last, with the change
    // being made, took the place of a file kept aside or emptied.
    bool eerderGelezen = false;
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
    // whole and unchanged, and the store starts empty. What it found is told through bijOnleesbaar: the
    // place it was kept, or that the system refuses to read it or it could not be moved.
    virtual void zetOnleesbaarOpzij() {}
    Bewaard zet(const std::string& sleutel, StandaardWaarde waarde);
    Bewaard verwijder(const std::string& sleutel);

    // Hears what the store found each time its file could not be read: every file kept aside, and once a
    // file it may not read or could not move aside (again after the store has read or written since);
    // and, once a run, a file emptied beneath it.
    // Called on the thread that met it, without the store's lock; an empty function stops it.
    using OnleesbaarMelder = std::function<void(const OnleesbareOpslag&)>;
    void bijOnleesbaar(OnleesbaarMelder melder);

  protected:
    void meldOnleesbaar(const OnleesbareOpslag& melding) const;

  private:
    mutable std::mutex melderSlot_;
    OnleesbaarMelder melder_;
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
// (mode 0600) and a rename, so readers see the old or the new file, never half of one.
//
// A file that cannot be read as a JSON object reads as empty. Anything but a regular file of at most
// 8 MB at the path (a FIFO, a link to a device) counts as such a file; an empty file, or one of only white
// space, does not (it holds nothing, see below). A change that finds one renames it aside whole
// ("<file>.kapot-<ms>"), the very file it read and not one put in its place since, and writes what the
// store last read or wrote in this run together with the change, so a file broken while the program runs
// loses nothing of it; zetOnleesbaarOpzij() moves it aside at once. A file the system refuses to read, or one
// that cannot be moved aside, is never overwritten: the change fails as `Bewaard::onleesbaar()`. Every such
// finding is told through bijOnleesbaar(). Nothing the store could not read is ever deleted.
//
// An empty file is no file only to a store that has not read or written settings in this run. One that
// has (the file was emptied beneath it: truncated, a writer cut short, an empty file renamed in) reads
// what it last read or wrote, and a change writes that together with the change; nothing is kept aside,
// and it is told once a run. A file deleted outright is a reset: a change then writes only itself.
//
// A symbolic link to a regular file stays a link: the write replaces its target (and a target kept aside
// is kept beside it). A change that would take the file past 8 MB fails as `Bewaard::vol()` and leaves
// the file as it was, and so does (as a plain failure) a value that would not read back as itself (text
// that is no valid UTF-8, a number that is not finite). A value kept from the file may nest as deep as
// any document the core reads. A lock that is no regular file (a symbolic link, a FIFO) is replaced by
// one.
class BestandStandaardOpslag final : public StandaardOpslag {
  public:
    explicit BestandStandaardOpslag(std::filesystem::path bestand);

    // The store of a domain ("design.korbelin.zegwerk", the app group, ...) in mappen::configMap().
    // None when there is no configuration folder or the name could leave it.
    static std::shared_ptr<BestandStandaardOpslag> voorDomein(std::string_view domein);

    const std::filesystem::path& bestand() const { return bestand_; }

    StandaardInhoud momentopname() const override;
    Bewaard wijzig(const std::function<void(StandaardInhoud&)>& wijziging) override;
    void zetOnleesbaarOpzij() override;

  private:
    Bewaard wijzigVast(const std::function<void(StandaardInhoud&)>& wijziging,
                       std::optional<OnleesbareOpslag>& melding);
    // The finding to tell for a file that stays unreadable, or none when it was told already.
    std::optional<OnleesbareOpslag> storing(OnleesbareOpslag::Soort soort, int fout) const;
    void onthoud(std::string bytes, std::optional<uint64_t> gelezenBij = std::nullopt) const;
    std::optional<std::string> laatstGelezen() const;

    std::filesystem::path bestand_;
    // The bytes of the file as this store last read or wrote it, the base of a write that finds the file
    // unreadable or emptied; whether an unreadable file was told and has not been read since; and
    // whether an emptied one was told: a writer that rewrites the file in place empties it again and
    // again.
    mutable std::mutex geheugenSlot_;
    mutable std::optional<std::string> laatstGelezen_;
    mutable uint64_t generatie_ = 0;
    mutable std::optional<OnleesbareOpslag::Soort> gemeldeStoring_;
    bool geleegdGemeld_ = false;
};

} // namespace zegwerk
