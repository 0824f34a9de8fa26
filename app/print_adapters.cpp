/*
 * Stands in for keyboard, speaker, program launcher and disk, so that the program's steps run
 * without waiting for a user. An entry becomes a list of keys handed out one by one, and queued
 * notes are run down at once. The first open of a name drains the file into a kept record; that
 * open and later ones get a KeptFile reading from the record, each with its own position.
 */
#include "app/print_adapters.h"

#include <algorithm>

namespace antena {

void TypedEntry::type(std::string_view text) {
    // Keys the last entry left (after a CR in it) do not carry into this one.
    keys_.clear();
    next_ = 0;
    for (char c : text) keys_.push_back(Key{static_cast<std::uint8_t>(c), 0});
    keys_.push_back(Key{13, 0});
}

std::optional<Key> TypedEntry::pollKey() {
    // Keys stay in the list once taken; only `next_` moves, until type() starts both afresh.
    if (next_ == keys_.size()) return std::nullopt;
    return keys_[next_++];
}

Key TypedEntry::waitKey() {
    // With the keys used up this gives Enter rather than blocking, so a wait cannot hang.
    return pollKey().value_or(Key{13, 0});
}

void InstantSound::playerStarted() {
    while (sound_.playing()) sound_.advancePlayer(1u << 20);
}

std::optional<PlatformFailure> NoProcesses::run(const std::string&,
                                                const std::vector<std::string>&) {
    return PlatformFailure{FailureCode::other};
}

namespace {

// What a kept file gives: its bytes, then its read failure or the end.
class KeptFile final : public OpenFile {
  public:
    KeptFile(const std::vector<std::uint8_t>& bytes, std::optional<PlatformFailure> failure)
        : bytes_(bytes), failure_(failure) {}
    std::variant<std::size_t, PlatformFailure> read(std::span<std::uint8_t> buffer) override {
        const std::size_t n = std::min(buffer.size(), bytes_.size() - at_);
        // The failure comes only once the kept bytes are used up, and again on each later read. An
        // empty buffer gets 0 instead, as does the end of a file that had no failure.
        if (n == 0 && failure_ && !buffer.empty()) return *failure_;
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, buffer.begin());
        at_ += n;
        return n;
    }

  private:
    // Refers into the ReadOnceFiles record, which must outlive this file.
    const std::vector<std::uint8_t>& bytes_;
    std::optional<PlatformFailure> failure_;
    std::size_t at_ = 0;
};

} // namespace

std::variant<std::unique_ptr<OpenFile>, PlatformFailure>
ReadOnceFiles::open(const StringValue& name) {
    auto kept =
        std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.name == name; });
    if (kept == kept_.end()) {
        Kept k{name, std::nullopt, {}, std::nullopt};
        auto opened = files_.open(name);
        if (auto* failure = std::get_if<PlatformFailure>(&opened)) {
            k.openFailure = *failure;
        } else {
            OpenFile& file = *std::get<std::unique_ptr<OpenFile>>(opened);
            std::uint8_t chunk[4096];
            while (k.bytes.size() < longestFile) {
                // The last read is cut to what is left: after 16 full chunks (65536 bytes) only 7
                // remain.
                const std::size_t room = std::min(sizeof chunk, longestFile - k.bytes.size());
                auto got = file.read(std::span<std::uint8_t>(chunk, room));
                if (auto* readFailure = std::get_if<PlatformFailure>(&got)) {
                    k.readFailure = *readFailure;
                    break;
                }
                const std::size_t n = std::get<std::size_t>(got);
                if (n == 0) break;
                k.bytes.insert(k.bytes.end(), chunk, chunk + n);
            }
        }
        kept_.push_back(std::move(k));
        // Adding to a deque invalidates its iterators but not references to its elements, so
        // `kept` is taken anew while files opened earlier stay good.
        kept = kept_.end() - 1;
    }
    if (kept->openFailure) return *kept->openFailure;
    return std::make_unique<KeptFile>(kept->bytes, kept->readFailure);
}

} // namespace antena
