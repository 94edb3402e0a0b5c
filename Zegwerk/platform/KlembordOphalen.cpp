/*
 * Reads every format of an X11 selection with its own xcb connection and a hidden window.
 * haalKlembordOp sets one deadline, asks the owner for TARGETS, filters the list, then asks for
 * each remaining target in turn; Ophaler does each request by converting the selection into a
 * property of its window and reading it back, following INCR transfers piece by piece. Every wait
 * goes through wachtOp, which shares the single deadline, so a silent owner costs at most the
 * given time.
 */
#include "platform/KlembordOphalen.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace zegwerk::app {

namespace {

using Klok = std::chrono::steady_clock;

struct VrijMet {
    // xcb replies and events are malloc'd and must be released with free.
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Antwoord = std::unique_ptr<T, VrijMet>;

// Names the selection protocol answers itself, and text forms that only repeat the UTF-8 text.
constexpr std::array overslaan{"TARGETS", "MULTIPLE",     "TIMESTAMP",        "SAVE_TARGETS",
                               "DELETE",  "INCR",         "INSERT_SELECTION", "INSERT_PROPERTY",
                               "TEXT",    "COMPOUND_TEXT"};

class Ophaler {
  public:
    Ophaler(xcb_connection_t* c, Klok::time_point grens, const char* selectie)
        : c_(c), grens_(grens), selectie_(selectie) {}

    bool maakVenster() {
        const xcb_setup_t* opzet = xcb_get_setup(c_);
        xcb_screen_iterator_t scherm = xcb_setup_roots_iterator(opzet);
        if (!scherm.rem) return false;
        venster_ = xcb_generate_id(c_);
        const uint32_t masker = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // A 1x1 input-only window on the first screen's root; the property-change mask is what
        // INCR pieces are announced by.
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, venster_, scherm.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &masker);
        klembord_ = atoom(selectie_);
        eigenschap_ = atoom("ZEGWERK_KLEMBORD");
        incr_ = atoom("INCR");
        return klembord_ && eigenschap_;
    }

    bool heeftEigenaar() {
        Antwoord<xcb_get_selection_owner_reply_t> a(
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, klembord_), nullptr));
        return a && a->owner != XCB_NONE;
    }

    uint32_t atoom(std::string_view naam) {
        Antwoord<xcb_intern_atom_reply_t> a(xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(naam.size()), naam.data()), nullptr));
        return a ? a->atom : 0;
    }

    std::string naam(uint32_t a) {
        Antwoord<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, a), nullptr));
        if (!r) return {};
        return std::string(xcb_get_atom_name_name(r.get()),
                           static_cast<std::size_t>(xcb_get_atom_name_name_length(r.get())));
    }

    // The owner's data for one target; none when it refused or did not answer in time.
    std::optional<std::string> vraag(uint32_t doel) {
        xcb_convert_selection(c_, venster_, klembord_, doel, eigenschap_, XCB_CURRENT_TIME);
        xcb_flush(c_);
        auto melding = wachtOp([&](xcb_generic_event_t* e) {
            // The high bit marks events sent by another client, as an owner's SelectionNotify is,
            // so it is masked off.
            if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
            auto* s = reinterpret_cast<xcb_selection_notify_event_t*>(e);
            return s->requestor == venster_ && s->selection == klembord_ && s->target == doel;
        });
        if (!melding) return std::nullopt;
        auto* s = reinterpret_cast<xcb_selection_notify_event_t*>(melding.get());
        // A property of None is the owner's refusal of this target.
        if (s->property == XCB_NONE) return std::nullopt;
        uint32_t soort = 0;
        auto data = leesEnWis(&soort);
        if (!data) return std::nullopt;
        // A reply of type INCR carries only a size; reading it with delete is what starts the
        // piecewise transfer.
        if (soort != incr_) return data;
        // Large contents come in pieces: each new value of the property is the next one, an empty one
        // ends it.
        std::string geheel;
        for (;;) {
            auto nieuw = wachtOp([&](xcb_generic_event_t* e) {
                if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
                return p->window == venster_ && p->atom == eigenschap_ && p->state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!nieuw) return std::nullopt;
            auto stuk = leesEnWis(nullptr);
            if (!stuk) return std::nullopt;
            if (stuk->empty()) return geheel;
            geheel += *stuk;
        }
    }

  private:
    template <class F> Antwoord<xcb_generic_event_t> wachtOp(F past) {
        for (;;) {
            while (Antwoord<xcb_generic_event_t> e{xcb_poll_for_event(c_)})
                if (past(e.get())) return e;
            if (xcb_connection_has_error(c_)) return nullptr;
            const auto rest =
                std::chrono::duration_cast<std::chrono::milliseconds>(grens_ - Klok::now()).count();
            if (rest <= 0) return nullptr;
            // poll wakes on new data or at the remaining time; a wake with nothing matching loops
            // back to drain again.
            pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(rest));
        }
    }

    std::optional<std::string> leesEnWis(uint32_t* soort) {
        // Delete is set, and a length of UINT32_MAX / 4 in 32-bit units covers the whole value in
        // one reply.
        Antwoord<xcb_get_property_reply_t> a(xcb_get_property_reply(
            c_, xcb_get_property(c_, 1, venster_, eigenschap_, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
            nullptr));
        if (!a) return std::nullopt;
        xcb_flush(c_); // the delete tells an incremental owner to send the next piece
        if (soort) *soort = a->type;
        // A negative length is taken as empty.
        const int lengte = xcb_get_property_value_length(a.get());
        return std::string(static_cast<const char*>(xcb_get_property_value(a.get())),
                           static_cast<std::size_t>(std::max(lengte, 0)));
    }

    xcb_connection_t* c_;
    Klok::time_point grens_;
    const char* selectie_;
    uint32_t venster_ = 0;
    uint32_t klembord_ = 0;
    uint32_t eigenschap_ = 0;
    uint32_t incr_ = 0;
};

std::string latin1NaarUtf8(const std::string& s) {
    std::string uit;
    for (unsigned char c : s) {
        if (c < 0x80) {
            uit += static_cast<char>(c);
        } else {
            // Latin-1 maps to the first 256 code points, so each high byte becomes two: 0xE9 gives
            // 0xC3 0xA9.
            uit += static_cast<char>(0xC0 | (c >> 6));
            uit += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return uit;
}

} // namespace

std::optional<KlembordInhoud> haalKlembordOp(const std::string& scherm, std::chrono::milliseconds tijdslimiet,
                                             const char* selectie) {
    // The deadline starts before connecting, so connection time counts too.
    const auto grens = Klok::now() + tijdslimiet;
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> c(
        xcb_connect(scherm.empty() ? nullptr : scherm.c_str(), nullptr), xcb_disconnect);
    if (!c || xcb_connection_has_error(c.get())) return std::nullopt;
    Ophaler o(c.get(), grens, selectie);
    if (!o.maakVenster()) return std::nullopt;
    // No owner is an empty clipboard, not a failure.
    if (!o.heeftEigenaar()) return KlembordInhoud{};

    const uint32_t targets = o.atoom("TARGETS");
    auto lijst = o.vraag(targets);
    if (!lijst) return std::nullopt;
    std::vector<std::pair<uint32_t, std::string>> doelen;
    // TARGETS is a list of 32-bit atoms; trailing bytes short of a whole atom are ignored.
    for (std::size_t i = 0; i + sizeof(uint32_t) <= lijst->size(); i += sizeof(uint32_t)) {
        uint32_t a = 0;
        std::memcpy(&a, lijst->data() + i, sizeof a);
        std::string n = o.naam(a);
        // Targets whose name could not be read are skipped along with the protocol and duplicate
        // text ones.
        if (n.empty() || std::find(overslaan.begin(), overslaan.end(), n) != overslaan.end()) continue;
        doelen.emplace_back(a, std::move(n));
    }
    auto biedt = [&](std::string_view n) {
        return std::any_of(doelen.begin(), doelen.end(), [&](const auto& d) { return d.second == n; });
    };
    const bool utf8 = biedt("UTF8_STRING");
    const bool png = biedt("image/png");

    KlembordInhoud uit;
    for (const auto& [a, n] : doelen) {
        // Checked before each request: a late format is dropped, but what already came is kept.
        if (Klok::now() >= grens) break;
        // One picture is enough: the owner would encode it once per format.
        if (png && n.starts_with("image/") && n != "image/png") continue;
        // STRING is read only when UTF8_STRING is not offered, and is then converted.
        if (n == "STRING" && utf8) continue;
        auto data = o.vraag(a);
        // A refused or timed-out target is just left out.
        if (!data) continue;
        if (n == "UTF8_STRING")
            uit.items["text/plain"] = std::move(*data);
        else if (n == "STRING")
            uit.items["text/plain"] = latin1NaarUtf8(*data);
        else
            uit.items[n] = std::move(*data);
    }
    return uit;
}

} // namespace zegwerk::app
