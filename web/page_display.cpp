#include "web/page_display.h"

#include <emscripten.h>

namespace antena {
namespace {

// Keys travel packed: the character code in the low byte, the PC key code above it.
Key unpack(int packed) {
    return {static_cast<std::uint8_t>(packed & 0xFF), static_cast<std::uint8_t>(packed >> 8)};
}

} // namespace

// clang-format off
EM_JS(void, antena_present, (const std::uint8_t* cells, int row, int column, int cursor), {
    Module.page.present(HEAPU8.subarray(cells, cells + 4000), row, column, cursor !== 0);
});
EM_JS(int, antena_poll_key, (), { return Module.page.pollKey(); });
EM_ASYNC_JS(int, antena_wait_key, (), { return await Module.page.waitKey(); });
EM_ASYNC_JS(void, antena_end_and_wait, (), { await Module.page.endAndWait(); });
// clang-format on

void PageDisplay::present(const TextScreen& screen) {
    antena_present(screen.storage().data(), screen.cursorRow(), screen.cursorColumn(),
                   screen.cursorVisible() ? 1 : 0);
}

std::optional<Key> PageKeys::pollKey() {
    const int packed = antena_poll_key();
    if (packed < 0) return std::nullopt;
    return unpack(packed);
}

Key PageKeys::waitKey() {
    return unpack(antena_wait_key());
}

void announceEndAndWait() {
    antena_end_and_wait();
}

} // namespace antena
