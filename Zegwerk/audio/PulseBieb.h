// The sound server's client library, loaded when a recording first needs it rather than when the
// program starts: it brings along the codec libraries it is linked with (libsndfile with FLAC, Vorbis,
// Opus and MP3), which no dictation uses, and a program at rest needs none of it.
#pragma once

#include <pulse/pulseaudio.h>

// Every function of the library the engine calls.
#define ZEGWERK_PULSE_FUNCTIES(X)                                                                            \
    X(pa_channel_map_init_extend)                                                                            \
    X(pa_context_connect)                                                                                    \
    X(pa_context_disconnect)                                                                                 \
    X(pa_context_errno)                                                                                      \
    X(pa_context_get_server_info)                                                                            \
    X(pa_context_get_source_info_by_index)                                                                   \
    X(pa_context_get_source_info_by_name)                                                                    \
    X(pa_context_get_state)                                                                                  \
    X(pa_context_new)                                                                                        \
    X(pa_context_rttime_new)                                                                                 \
    X(pa_context_set_state_callback)                                                                         \
    X(pa_context_set_subscribe_callback)                                                                     \
    X(pa_context_subscribe)                                                                                  \
    X(pa_context_unref)                                                                                      \
    X(pa_frame_size)                                                                                         \
    X(pa_mainloop_free)                                                                                      \
    X(pa_mainloop_get_api)                                                                                   \
    X(pa_mainloop_iterate)                                                                                   \
    X(pa_mainloop_new)                                                                                       \
    X(pa_mainloop_quit)                                                                                      \
    X(pa_mainloop_set_poll_func)                                                                             \
    X(pa_mainloop_wakeup)                                                                                    \
    X(pa_operation_cancel)                                                                                   \
    X(pa_operation_get_state)                                                                                \
    X(pa_operation_unref)                                                                                    \
    X(pa_proplist_gets)                                                                                      \
    X(pa_rtclock_now)                                                                                        \
    X(pa_sample_spec_valid)                                                                                  \
    X(pa_stream_connect_record)                                                                              \
    X(pa_stream_disconnect)                                                                                  \
    X(pa_stream_drop)                                                                                        \
    X(pa_stream_get_device_index)                                                                            \
    X(pa_stream_get_state)                                                                                   \
    X(pa_stream_new)                                                                                         \
    X(pa_stream_peek)                                                                                        \
    X(pa_stream_set_moved_callback)                                                                          \
    X(pa_stream_set_read_callback)                                                                           \
    X(pa_stream_set_state_callback)                                                                          \
    X(pa_stream_unref)                                                                                       \
    X(pa_strerror)

namespace zegwerk::pulse {

// Table of entry points resolved at run time, with one field per function in
// ZEGWERK_PULSE_FUNCTIES, named as that function and starting null. laad in PulseBieb.cpp fills
// every field with dlsym and hands the table out only when none stayed null, so code holding a
// non-null bieb() may call any field without testing it. Only the types come from pulseaudio.h;
// the program itself needs no link against libpulse, because the functions are reached only
// through these pointers.
struct Bieb {
// decltype takes each field's type from the header's own declaration, so a call through the field
// is checked against the real signature. Its operand is unevaluated, so naming &::naam here does
// not make the linker look for the symbol. The leading :: picks the global function, not a member
// of Bieb.
#define ZEGWERK_PULSE_VELD(naam) decltype(&::naam) naam = nullptr;
    // Expands to one field per listed name. Adding a name to the list adds both its field here and
    // its lookup in laad; a library that lacks the name is then refused as a whole, and bieb()
    // becomes null.
    ZEGWERK_PULSE_FUNCTIES(ZEGWERK_PULSE_VELD)
#undef ZEGWERK_PULSE_VELD
};

// The library, loaded at the first call (from any thread) and kept; null when it or one of its
// functions is missing.
const Bieb* bieb();

// The loaded library; only once bieb() has answered it.
inline const Bieb& pa() {
    // Dereferences without a test: when bieb() is null, because the library or one of its
    // functions is missing, this is undefined behaviour. So it may only be used once bieb() has
    // answered non-null, as PulseEngine::start and PulseLus::start check before their first calls.
    // Every call goes through bieb() again, which after its first answer only reads its stored
    // pointer.
    return *bieb();
}

} // namespace zegwerk::pulse
