// The word list and the styles follow the user across machines: the synchronised part of the settings
// record travels as one JSON document under one key of a cloud key-value store. Each side stamps its
// copy with the time of its last change; a pure decision says what to adopt and what to write.
#pragma once

#include "Basis/Json.h"
#include "Basis/Tijd.h"
#include "Opslag/Instellingen.h"
#include "Opslag/MapWachter.h"
#include "Opslag/Stijlen.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk {

// The synchronised part of the settings record.
struct SyncInhoud {
    std::vector<std::string> woorden;
    TekstMap<std::vector<std::string>> vervangingen;
    TekstMap<WoordHerkomst> herkomst;
    Stijl standaardStijl = Stijl::neutraal;
    std::vector<AppStijl> stijlPerApp;
    Datum bijgewerkt;
    // Whether the document carried "vervangingen" / "herkomst" (also as null); never written.
    bool bevatVervangingen = true;
    bool bevatHerkomst = true;

    // Compares the five content fields; ignores the stamp and the flags.
    bool inhoudGelijk(const SyncInhoud& ander) const;
    // A cloud copy that lacked a map gets the local entries of its own terms.
    SyncInhoud normaliseer(const TekstMap<std::vector<std::string>>& lokaleVervangingen,
                           const TekstMap<WoordHerkomst>& lokaleHerkomst) const;

    Json naarJson() const;
    // None when the document does not decode: not an object, a required key missing, a wrong type.
    static std::optional<SyncInhoud> uitJson(const Json& j);

    friend bool operator==(const SyncInhoud& a, const SyncInhoud& b);
};

// 0001-01-01 00:00 UTC: stands in for a missing local stamp in comparisons of content; never written
// to the cloud.
inline constexpr Datum verreVerleden{-62135596800000.0};

// The record's synchronised part, stamped with `syncBijgewerkt` or the distant past.
SyncInhoud syncInhoud(const ZegwerkInstellingen& s);
// Whether the record's synchronised part has the content of the default record's.
bool isStandaard(const ZegwerkInstellingen& s);
// The record stamped with `nu` when its synchronised part differs from the previous record's; the
// stamp is only ever set, never cleared.
ZegwerkInstellingen metSyncTijdstip(const ZegwerkInstellingen& s, const ZegwerkInstellingen& tenOpzichteVan,
                                    Datum nu);

namespace SyncBeslissing {

struct Uitkomst {
    std::optional<ZegwerkInstellingen> lokaal; // the record to adopt; none keeps the local record
    std::optional<SyncInhoud> wolk;            // the document to write; none writes nothing
    friend bool operator==(const Uitkomst&, const Uitkomst&) = default;
};

// Pure: compares the local record with the cloud copy (if any).
Uitkomst beslis(const ZegwerkInstellingen& lokaal, const std::optional<SyncInhoud>& wolk, Datum nu);

} // namespace SyncBeslissing

// A cloud key-value store. Values are raw bytes.
class WolkOpslag {
  public:
    virtual ~WolkOpslag() = default;
    // None when the store holds nothing under the key.
    virtual std::optional<std::string> leesData(std::string_view sleutel) = 0;
    virtual void schrijfData(std::string data, std::string_view sleutel) = 0;
    // Asks the store to exchange its values; the answer is the store's own.
    virtual bool synchroniseer() = 0;
};

// A store in memory, for running the logic without a folder.
class GeheugenWolk final : public WolkOpslag {
  public:
    std::optional<std::string> leesData(std::string_view sleutel) override;
    void schrijfData(std::string data, std::string_view sleutel) override;
    bool synchroniseer() override;
    int aantalSynchronisaties() const;

  private:
    mutable std::mutex slot_;
    std::map<std::string, std::string, std::less<>> waarden_;
    int synchronisaties_ = 0;
};

// Runs a callback on the thread that owns the sync (the desktop's main thread).
using Bezorger = std::function<void(std::function<void()>)>;

// The system's store: one document "<key>.json" per key in a folder that a file-sync tool keeps in
// step between machines. Changes made from outside are seen through the folder watcher it is given.
class MapWolk final : public WolkOpslag {
    struct Kern;

  public:
    // Without a bezorger, handlers run on the watcher's thread; without a watcher no outside change is
    // seen.
    explicit MapWolk(std::filesystem::path map, Bezorger bezorger = {},
                     std::unique_ptr<MapWachter> wachter = {});
    ~MapWolk() override;
    MapWolk(const MapWolk&) = delete;
    MapWolk& operator=(const MapWolk&) = delete;

    // $XDG_DATA_HOME/zegwerk/wolk (default ~/.local/share/zegwerk/wolk).
    static std::filesystem::path standaardMap();
    const std::filesystem::path& map() const;

    std::optional<std::string> leesData(std::string_view sleutel) override;
    void schrijfData(std::string data, std::string_view sleutel) override;
    // Whether the last write reached the folder.
    bool synchroniseer() override;

    // A registered handler; releasing it unregisters.
    class Waarneming {
      public:
        Waarneming() = default;
        Waarneming(Waarneming&&) noexcept;
        Waarneming& operator=(Waarneming&&) noexcept;
        ~Waarneming();

      private:
        friend class MapWolk;
        Waarneming(std::weak_ptr<Kern> kern, uint64_t id) : kern_(std::move(kern)), id_(id) {}
        void laatLos();
        std::weak_ptr<Kern> kern_;
        uint64_t id_ = 0;
    };

    // The handler runs once for every batch of outside changes to a document's content. Our own
    // writes do not count. The first registration starts the watcher.
    [[nodiscard]] Waarneming luister(std::function<void()> handler);

  private:
    std::shared_ptr<Kern> kern_;
};

class InstellingenSync {
  public:
    static constexpr std::string_view sleutel = "zegwerk.sync.v1";
    // A larger document is not read at all: a full word list with its styles is a few hundred KB, and
    // parsing tens of MB would take many times that in memory.
    static constexpr std::size_t maximumDocument = std::size_t{4} << 20;

    explicit InstellingenSync(std::shared_ptr<WolkOpslag> wolk, std::function<Datum()> klok = &Datum::nu);

    // A sync over the sync folder, watched by `wachter`, when the application's configuration holds
    // "ZegwerkICloudSync" as the Boolean true; none otherwise.
    static std::unique_ptr<InstellingenSync> vanDeApp(const Json& configuratie, Bezorger bezorger = {},
                                                      std::unique_ptr<MapWachter> wachter = {});

    const std::shared_ptr<WolkOpslag>& wolk() const { return wolk_; }

    // The decoded cloud copy, or none.
    std::optional<SyncInhoud> wolkInhoud() const;
    // One pass: returns the record to adopt, or none to keep the local one.
    std::optional<ZegwerkInstellingen> gelijkTrekken(const ZegwerkInstellingen& lokaal);
    // Runs the handler on every outside change of the sync folder; does nothing for other stores.
    void luister(std::function<void()> handler);

  private:
    std::shared_ptr<WolkOpslag> wolk_;
    std::function<Datum()> klok_;
    std::optional<MapWolk::Waarneming> waarnemer_;
};

} // namespace zegwerk
