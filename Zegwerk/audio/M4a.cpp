#include "M4a.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace zegwerk {

namespace {

struct Doos {
    uint64_t begin = 0; // of the box's contents, after its header
    uint64_t einde = 0; // one past its last byte
    char type[4] = {};
};

bool lees(int fd, uint64_t waar, void* doel, std::size_t n) {
    auto* p = static_cast<char*>(doel);
    while (n > 0) {
        const ssize_t r = ::pread(fd, p, n, static_cast<off_t>(waar));
        if (r <= 0) return false;
        p += r;
        waar += static_cast<uint64_t>(r);
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

uint32_t be32(const unsigned char* b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

bool is(const Doos& d, const char* type) {
    return std::memcmp(d.type, type, 4) == 0;
}

// An m4a of the encoder has a handful of boxes on each level; a file with far more is something else,
// and is not read box by box on the main thread.
constexpr int maxDozen = 64;

// The boxes in [van, tot), which must end exactly at `tot`; `bezoek` sees each in turn and may stop
// the walk by returning false. False when a box does not fit or the boxes leave bytes over.
template <class F> bool loop(int fd, uint64_t van, uint64_t tot, F bezoek) {
    uint64_t waar = van;
    for (int n = 0; waar < tot; ++n) {
        if (tot - waar < 8 || n == maxDozen) return false;
        unsigned char kop[16];
        if (!lees(fd, waar, kop, 8)) return false;
        uint64_t grootte = be32(kop);
        uint64_t kopLengte = 8;
        if (grootte == 1) {
            if (tot - waar < 16 || !lees(fd, waar + 8, kop + 8, 8)) return false;
            grootte = uint64_t(be32(kop + 8)) << 32 | be32(kop + 12);
            kopLengte = 16;
        } else if (grootte == 0) {
            grootte = tot - waar; // to the end
        }
        if (grootte < kopLengte || grootte > tot - waar) return false;
        Doos d;
        d.begin = waar + kopLengte;
        d.einde = waar + grootte;
        std::memcpy(d.type, kop + 4, 4);
        if (!bezoek(d)) return true;
        waar = d.einde;
    }
    return true;
}

// The first box of `type` directly inside [van, tot).
std::optional<Doos> vind(int fd, uint64_t van, uint64_t tot, const char* type) {
    std::optional<Doos> gevonden;
    const bool heel = loop(fd, van, tot, [&](const Doos& d) {
        if (is(d, type)) gevonden = d;
        return !gevonden;
    });
    if (!heel) return std::nullopt;
    return gevonden;
}

bool merkM4a(int fd, const Doos& ftyp) {
    // Major brand, minor version, then the compatible brands.
    if (ftyp.einde - ftyp.begin < 8) return false;
    for (uint64_t waar = ftyp.begin; waar + 4 <= ftyp.einde; waar += waar == ftyp.begin ? 8 : 4) {
        char merk[4];
        if (!lees(fd, waar, merk, 4)) return false;
        if (std::memcmp(merk, "M4A ", 4) == 0) return true;
    }
    return false;
}

// trak → mdia with a "soun" handler → minf → stbl → stsd whose first entry is "mp4a".
bool isAacGeluidsspoor(int fd, const Doos& trak) {
    auto mdia = vind(fd, trak.begin, trak.einde, "mdia");
    if (!mdia) return false;
    auto hdlr = vind(fd, mdia->begin, mdia->einde, "hdlr");
    char handler[4];
    // Version and flags, pre-defined, then the handler type.
    if (!hdlr || hdlr->einde - hdlr->begin < 12 || !lees(fd, hdlr->begin + 8, handler, 4) ||
        std::memcmp(handler, "soun", 4) != 0)
        return false;
    auto minf = vind(fd, mdia->begin, mdia->einde, "minf");
    auto stbl = minf ? vind(fd, minf->begin, minf->einde, "stbl") : std::nullopt;
    auto stsd = stbl ? vind(fd, stbl->begin, stbl->einde, "stsd") : std::nullopt;
    // Version and flags, the entry count, then the first sample entry as a box.
    if (!stsd || stsd->einde - stsd->begin < 16) return false;
    unsigned char ingang[16];
    if (!lees(fd, stsd->begin, ingang, 16) || be32(ingang + 4) < 1) return false;
    return std::memcmp(ingang + 12, "mp4a", 4) == 0 && be32(ingang + 8) <= stsd->einde - stsd->begin - 8;
}

} // namespace

bool isVolledigeM4a(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 8) return false;
    const auto lengte = static_cast<uint64_t>(st.st_size);
    bool eerste = true, ftypGoed = false, mdat = false, geluid = false, moovHeel = false;
    int moovs = 0;
    const bool heel = loop(fd, 0, lengte, [&](const Doos& d) {
        if (eerste) ftypGoed = is(d, "ftyp") && merkM4a(fd, d);
        eerste = false;
        if (is(d, "mdat")) mdat = true;
        if (is(d, "moov")) {
            ++moovs;
            moovHeel = loop(fd, d.begin, d.einde, [&](const Doos& in) {
                if (is(in, "trak") && isAacGeluidsspoor(fd, in)) geluid = true;
                return true;
            });
        }
        return ftypGoed;
    });
    return heel && ftypGoed && mdat && moovs == 1 && moovHeel && geluid;
}

} // namespace zegwerk
