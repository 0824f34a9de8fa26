#include "app/print_adapters.h"

namespace antena {

void TypedEntry::type(std::string_view text) {
    for (char c : text) keys_.push_back(Key{static_cast<std::uint8_t>(c), 0});
    keys_.push_back(Key{13, 0});
}

std::optional<Key> TypedEntry::pollKey() {
    if (keys_.empty()) return std::nullopt;
    Key k = keys_.front();
    keys_.pop_front();
    return k;
}

Key TypedEntry::waitKey() {
    return pollKey().value_or(Key{13, 0});
}

void InstantSound::playerStarted() {
    while (sound_.playing()) sound_.advancePlayer(1u << 20);
}

std::optional<PlatformFailure> NoProcesses::run(const std::string&,
                                                const std::vector<std::string>&) {
    return PlatformFailure{FailureCode::other};
}

std::variant<std::unique_ptr<OpenFile>, PlatformFailure> NoFiles::open(const StringValue&) {
    return PlatformFailure{FailureCode::fileNotFound};
}

} // namespace antena
