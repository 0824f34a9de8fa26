// Terminal input bytes into the key decoder, with the Esc timeout expiring wherever the input
// says. Every key is a PC key, the decoder always settles, and it never holds more than it
// was fed.
#include "fuzz_check.h"
#include "portable/key_decoder.h"

#include <cstddef>
#include <cstdint>

using namespace antena;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KeyDecoder decoder;
    std::size_t keys = 0;
    // Byte FF followed by a byte: the timeout expires here (FF is never a key in UTF-8).
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0xFF) {
            decoder.expire();
            ++i;
        } else {
            decoder.feed(data[i]);
        }
        while (auto key = decoder.next()) {
            ++keys;
            // An extended key has no character; an ordinary one is what a key can type.
            if (key->character != 0) FUZZ_CHECK(key->keyCode == 0);
        }
    }
    decoder.expire();
    FUZZ_CHECK(!decoder.waiting());
    while (decoder.next()) ++keys;
    // An Esc settled by the timeout may add one key beyond a byte each (ESC ESC [ gives two).
    FUZZ_CHECK(keys <= size + 1);
    return 0;
}
