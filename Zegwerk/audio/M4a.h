// Whether a file the encoder program made is a whole m4a recording, read from its box structure only:
// a helper that ended too soon, or wrote something else, must not have its output sent as the audio.
#pragma once

namespace zegwerk {

// The open file `fd` (readable) is an m4a whose top-level boxes fill it exactly: "ftyp" first with the
// brand "M4A ", one "moov" holding a sound track with an AAC ("mp4a") sample description, and an
// "mdat". Reads with pread, so the file's offset stays where it is.
bool isVolledigeM4a(int fd);

} // namespace zegwerk
