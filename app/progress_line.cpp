/*
 * Counts runs across entries and draws the totals when a run ends, if a line is due. started()
 * adds an entry's whole budget to the limit, ran() counts and perhaps draws, and finished() takes
 * back what was not used. One mutex guards the counters and the terminal line, so these may be
 * called from several threads.
 */
#include "app/progress_line.h"

#include "analysis/formatted_text.h"

#include <chrono>

namespace antena {
namespace {

constexpr double quietSeconds = 1;    // no line for a run shorter than this
constexpr double redrawSeconds = 0.1; // at most ten lines a second

} // namespace

double ProgressLine::steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ProgressLine::ProgressLine(std::FILE* err, bool enabled, Clock clock)
    : err_(err), enabled_(enabled), clock_(std::move(clock)) {
    if (enabled_) begun_ = clock_();
}

ProgressLine::~ProgressLine() {
    if (!enabled_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    clearLine();
}

void ProgressLine::started(int budget) {
    if (!enabled_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    limit_ += budget;
    ++underWay_;
}

void ProgressLine::finished(int runs, int budget) {
    if (!enabled_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    // With a budget of 200 and 150 runs made, the limit drops by 50 and keeps the 150 that `runs_`
    // already counts.
    limit_ -= budget - runs; // those it did not make
    --underWay_;
}

void ProgressLine::ran() {
    if (!enabled_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    ++runs_;
    const double now = clock_();
    // A negative `drawn_` lets the first line through without the redraw gap.
    if (now - begun_ <= quietSeconds || (drawn_ >= 0 && now - drawn_ < redrawSeconds)) return;
    const std::string line = text();
    std::string out = "\r" + line;
    // Whatever of a longer line before is left over is overwritten.
    if (line.size() < shown_) out.append(shown_ - line.size(), ' ');
    std::fwrite(out.data(), 1, out.size(), err_);
    std::fflush(err_);
    // The padding is not counted, being blank already.
    shown_ = line.size();
    drawn_ = now;
}

std::string ProgressLine::text() const {
    const std::string entries =
        underWay_ > 1 ? formattedText(" (%d FREQs under way)", underWay_) : std::string();
    return formattedText("antena: optimising: %d nec2c runs of at most %d%s", runs_, limit_,
                         entries.c_str());
}

// The caller holds `mutex_`, which is not recursive, so this must not lock it again.
void ProgressLine::clearLine() {
    if (shown_ == 0) return;
    std::string out = "\r";
    out.append(shown_, ' ');
    out += '\r';
    std::fwrite(out.data(), 1, out.size(), err_);
    std::fflush(err_);
    shown_ = 0;
}

} // namespace antena
