/*
 * Checks note queueing, tone timing and the completion chime by exact tick numbers instead of real
 * time. A test queues notes on a sound object whose driver is the test clock; each clock step asks
 * the sound for one player tick and merges equal divisors into segments, which are then compared
 * with expected ones. When a call has to wait, the sound calls back into the same clock, so a
 * blocking call moves time itself and returns with the tick at which it was released. The queue
 * and the player are also tested without a clock, and the chime against an output that just
 * records requests.
 */
#include "calc/completion_chime.h"
#include "console/run_errors.h"
#include "console/sound.h"
#include "tests/support/sound_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace antena {
namespace {

struct Segment {
    std::uint16_t divisor;
    std::uint64_t firstTick;
    std::uint64_t ticks;
    friend bool operator==(const Segment&, const Segment&) = default;
};

// GoogleTest prints a failed comparison through this operator. It sits in the namespace of Segment
// so that argument-dependent lookup finds it, even for segments inside a vector.
std::ostream& operator<<(std::ostream& out, const Segment& s) {
    return out << "{divisor " << s.divisor << " from tick " << s.firstTick << " for " << s.ticks
               << "}";
}

// A clock that only moves when the test (or a blocked request) moves it, recording what
// sounds in each tick. It drives the sound it holds.
class VirtualClock : public SoundDriver {
  public:
    explicit VirtualClock(SoundListener* listener = nullptr) : sound(this, listener) {}

    void playerStarted() override { ++starts; }
    // Moves one tick per call, so a blocked request ends on the exact tick that releases it.
    bool advanceWhileWaiting() override {
        step();
        return true;
    }
    void finish() override { ++finishes; }

    void step() {
        // The count goes up before the player runs, so the first tick is 1 and a listener called
        // from inside playerTick already reads the number of the current tick.
        const std::uint64_t tick = ++now;
        const std::uint16_t divisor = sound.playerTick();
        // A change of divisor opens a segment. Notes of one pitch with no gap between them
        // therefore merge, while silence gets a segment of its own and keeps two equal tones
        // apart.
        if (segments.empty() || segments.back().divisor != divisor) {
            segments.push_back({divisor, tick, 1});
        } else {
            ++segments.back().ticks;
        }
    }
    void run(std::uint64_t ticks) {
        for (std::uint64_t i = 0; i < ticks; ++i) step();
    }
    std::vector<Segment> audible() const {
        std::vector<Segment> result;
        for (const Segment& s : segments) {
            // Drops the stretches in which the player is idle. Divisor 36 is kept, which is why
            // the 32767 Hz case below still lists a segment.
            if (s.divisor != generatorOff) result.push_back(s);
        }
        return result;
    }

    std::uint64_t now = 0;
    int starts = 0;
    int finishes = 0;
    std::vector<Segment> segments;
    // Declared last so that the counters and the segment list exist before the sound is built with
    // a pointer to this clock, and outlive it on destruction.
    Sound sound;
};

TEST(NoteQueue, HoldsThirtyTwoNotesInOrder) {
    NoteQueue queue;
    for (std::uint16_t i = 0; i < 32; ++i)
        EXPECT_TRUE(queue.push(Note{std::uint16_t(100 + i), 1, 0}));
    EXPECT_TRUE(queue.full());
    // A refused push must leave the contents alone: the pops below still give 100 to 131 in order,
    // without 999.
    EXPECT_FALSE(queue.push(Note{999, 1, 0}));
    Note note;
    for (std::uint16_t i = 0; i < 32; ++i) {
        ASSERT_TRUE(queue.pop(note));
        EXPECT_EQ(note.divisor, 100 + i);
    }
    EXPECT_FALSE(queue.pop(note));
}

TEST(NotePlayer, SoundsToneThenRestThenGoesIdle) {
    NoteQueue queue;
    NotePlayer player;
    queue.push(Note{500, 3, 2});
    queue.push(Note{20, 1, 0}); // below 36 sounds as 36
    player.start();
    EXPECT_EQ(player.divisor(), silentDivisor);
    std::vector<std::uint16_t> heard;
    std::vector<bool> took;
    for (int i = 0; i < 8; ++i) {
        const PlayerTick tick = player.tick(queue);
        heard.push_back(tick.divisor);
        took.push_back(tick.tookNote);
    }
    // The first note gives three ticks of 500 and two of rest, heard as 36. The second note is
    // taken on the sixth tick with no gap, and the seventh finds the queue empty and turns the
    // player off.
    EXPECT_EQ(heard, (std::vector<std::uint16_t>{500, 500, 500, 36, 36, 36, 0, 0}));
    EXPECT_EQ(took, (std::vector<bool>{true, false, false, false, false, true, false, false}));
    EXPECT_FALSE(player.playing());
}

TEST(SoundTiming, OneBeepSoundsAtTheFirstTickAfterTheCallReturned) {
    VirtualClock clock;
    Sound& sound = clock.sound;
    sound.beep();
    EXPECT_EQ(clock.now, 0u);
    EXPECT_TRUE(sound.playing());
    EXPECT_EQ(clock.starts, 1);
    clock.run(200);
    // The beep holds ticks 1 to 144; the other 56 ticks of the run are idle and filtered out.
    EXPECT_EQ(clock.audible(), (std::vector<Segment>{{1492, 1, 144}}));
    EXPECT_FALSE(sound.playing());
}

TEST(SoundTiming, ThreeBeepsSoundAsOneToneOf432Ticks) {
    VirtualClock clock;
    Sound& sound = clock.sound;
    for (int i = 0; i < 3; ++i) sound.beep();
    clock.run(500);
    EXPECT_EQ(clock.audible(), (std::vector<Segment>{{1492, 1, 432}}));
    // The driver is told of a start when an idle player begins, not for each note: the second and
    // third beep find it already playing.
    EXPECT_EQ(clock.starts, 1);
}

// Starting the player takes no note from the queue; the next tick does. So 32 beeps fill the queue
// with the clock still at 0.
TEST(SoundTiming, The34thBeepWaitsUntilTheFirstEnds) {
    test::SoundEvents events;
    VirtualClock clock(&events);
    Sound& sound = clock.sound;
    for (int i = 0; i < 32; ++i) sound.beep();
    EXPECT_EQ(clock.now, 0u);
    EXPECT_EQ(events.waits.load(), 0);
    sound.beep(); // 33rd: waits for the first tick, when the first beep leaves the queue
    EXPECT_EQ(clock.now, 1u);
    EXPECT_EQ(events.waits.load(), 1);
    sound.beep(); // 34th: one sounding, 32 waiting; waits for the end of the first beep
    EXPECT_EQ(clock.now, 1u + 144u);
    // Counts waits, not ticks: this one lasted 144 ticks and adds one.
    EXPECT_EQ(events.waits.load(), 2);
    EXPECT_EQ(sound.queuedNotes(), 32u);
}

TEST(SoundTiming, ChimeReturnsWhenTheEighthNoteStarts) {
    VirtualClock clock;
    Sound& sound = clock.sound;
    ChimeCounters counters;
    playChime(sound, counters);
    // Forty notes into 32 places means eight must have left the queue before the last one fits.
    // Notes last 11 ticks, so the eighth is taken at tick 1 + 7 * 11 = 78.
    EXPECT_EQ(clock.now, 1u + 7u * 11u);
    EXPECT_EQ(sound.queuedNotes(), 32u);
    EXPECT_TRUE(sound.playing());
    EXPECT_EQ(counters.chimeRound, 11.0f);
    EXPECT_EQ(counters.chimeOffset, 2401.0f);
    sound.waitSoundDone();
    // The notes fill ticks 1 to 440, and the player goes idle on tick 441, which ends the wait.
    EXPECT_EQ(clock.now, 1u + 440u);
    EXPECT_EQ(clock.finishes, 1);

    std::vector<Segment> expected;
    const std::uint16_t divisors[] = {397, 497, 663, 995};
    for (unsigned i = 0; i < 40; ++i) expected.push_back({divisors[i % 4], 1u + 11u * i, 11});
    EXPECT_EQ(clock.audible(), expected);
}

struct Request {
    int frequency;
    WorkingReal duration;
};

class RecordingOutput : public NoteOutput {
  public:
    void playNote(int frequencyHz, WorkingReal durationClockTicks) override {
        requests.push_back({frequencyHz, durationClockTicks});
    }
    std::vector<Request> requests;
};

TEST(Chime, MakesFortyRequestsFallingInFourSteps) {
    RecordingOutput output;
    ChimeCounters counters{3.5f, -7.0f}; // whatever they held before
    playChime(output, counters);
    ASSERT_EQ(output.requests.size(), 40u);
    const int frequencies[] = {2999, 2399, 1799, 1199};
    const WorkingReal duration = 0.33; // the double constant, widened
    for (std::size_t i = 0; i < 40; ++i) {
        EXPECT_EQ(output.requests[i].frequency, frequencies[i % 4]) << i;
        // Compares the ten bytes that an x87 extended value occupies; the rest of the object is
        // padding with no defined content.
        EXPECT_EQ(std::memcmp(&output.requests[i].duration, &duration, 10), 0) << i;
    }
    EXPECT_NE(output.requests[0].duration, 0.33L); // not the long double literal
    EXPECT_EQ(counters.chimeRound, 11.0f);
    EXPECT_EQ(counters.chimeOffset, 2401.0f);
}

struct PlayNoteCase {
    int frequency;
    WorkingReal duration;
    bool error;
    std::optional<Segment> heard; // the first audible segment; none when nothing sounds
};

class PlayNoteArguments : public testing::TestWithParam<PlayNoteCase> {};

TEST_P(PlayNoteArguments, QueueTheNoteOrRaiseError5) {
    const PlayNoteCase& c = GetParam();
    VirtualClock clock;
    Sound& sound = clock.sound;
    if (c.error) {
        try {
            sound.playNote(c.frequency, c.duration);
            ADD_FAILURE() << "no error";
        } catch (const RunError& error) {
            EXPECT_EQ(error.number, 5);
        }
        // A rejected note must leave no trace: the player is not started and nothing is queued.
        EXPECT_FALSE(sound.playing());
        EXPECT_EQ(sound.queuedNotes(), 0u);
        return;
    }
    sound.playNote(c.frequency, c.duration);
    // Longer than the longest audible case, 582 ticks, so each tone ends inside the run.
    clock.run(700);
    const std::vector<Segment> audible = clock.audible();
    if (c.heard) {
        ASSERT_EQ(audible.size(), 1u);
        EXPECT_EQ(audible[0], *c.heard);
    } else {
        EXPECT_TRUE(audible.empty());
    }
}

// NaN compares false with any number, so a plain test for too small or too large lets it through;
// the table expects error 5 for it.
const WorkingReal nan = std::numeric_limits<WorkingReal>::quiet_NaN();

// The frequency is reduced to 16 signed bits, so 66536 plays as 1000, and 37 is the lowest
// accepted. The length is the duration times 32, rounded to nearest with ties to even and raised
// to at least 1: 18.2 gives 582.4, so 582. Duration 0 is accepted even with frequencies that
// otherwise raise the error.
INSTANTIATE_TEST_SUITE_P(
    Table, PlayNoteArguments,
    testing::Values(PlayNoteCase{37, 1, false, Segment{32248, 1, 32}},
                    PlayNoteCase{36, 1, true, {}}, PlayNoteCase{-5, 1, true, {}},
                    PlayNoteCase{0, 1, true, {}}, PlayNoteCase{32767, 1, false, Segment{36, 1, 32}},
                    PlayNoteCase{32768, 1, true, {}}, // -32768 as 16 bits
                    PlayNoteCase{65536 + 1000, 1, false, Segment{1193, 1, 32}},
                    PlayNoteCase{1000, 0.01L, false, Segment{1193, 1, 1}},
                    PlayNoteCase{1000, 0.015625L, false, Segment{1193, 1, 1}}, // 0.5 -> 0 -> 1
                    PlayNoteCase{1000, 0.046875L, false, Segment{1193, 1, 2}}, // 1.5 -> 2
                    PlayNoteCase{1000, 0.078125L, false, Segment{1193, 1, 2}}, // 2.5 -> 2
                    PlayNoteCase{1000, 18.2L, false, Segment{1193, 1, 582}},
                    PlayNoteCase{2999, 0.33, false, Segment{397, 1, 11}},
                    PlayNoteCase{1199, 0.33, false, Segment{995, 1, 11}},
                    PlayNoteCase{1000, -0.5L, true, {}}, PlayNoteCase{1000, 67108865.0L, true, {}},
                    PlayNoteCase{1000, 67108864.0L + 0.5L, true, {}},
                    PlayNoteCase{5, -0.5L, true, {}}, PlayNoteCase{1000, nan, true, {}},
                    PlayNoteCase{5, 0, false, {}}, PlayNoteCase{-5, 0, false, {}}));

TEST(NoteLength, TheLongestDurationGivesTwoToThe31stTicks) {
    // 67108864 * 32 is 2 to the 31st, one more than a signed 32-bit integer holds, so the length
    // has to be unsigned.
    EXPECT_EQ(noteLengthTicks(67108864.0L), 2147483648u);
    EXPECT_EQ(noteLengthTicks(3.0L / 64), 2u);
}

TEST(Sound, DurationZeroStopsTheBeepAndKeepsTheQueue) {
    VirtualClock clock;
    Sound& sound = clock.sound;
    sound.beep();
    sound.beep();
    clock.run(10);
    sound.playNote(5, 0);
    EXPECT_FALSE(sound.playing());
    EXPECT_EQ(sound.queuedNotes(), 1u);
    clock.run(300); // nothing sounds while stopped
    sound.playNote(1000, 1);
    clock.run(400);
    // The first beep is cut after tick 10 and its other 134 ticks are lost. The clock reaches 310
    // in silence; the new note restarts the player, which first takes the beep still queued at
    // tick 311, then the new note at 311 + 144 = 455.
    EXPECT_EQ(clock.audible(),
              (std::vector<Segment>{{1492, 1, 10}, {1492, 311, 144}, {1193, 455, 32}}));
}

TEST(Sound, AFullQueueLeftByAStopStillFreesAPlace) {
    VirtualClock clock;
    Sound& sound = clock.sound;
    for (int i = 0; i < 33; ++i) sound.beep(); // one sounding, 32 waiting
    sound.stopSound();
    EXPECT_EQ(sound.queuedNotes(), 32u);
    sound.beep(); // must not wait forever
    // The 33rd beep used tick 1. Here the player has to be started again before the wait, so that
    // tick 2 takes a note and frees the place; a stopped player would take none.
    EXPECT_EQ(clock.now, 2u);
    EXPECT_TRUE(sound.playing());
    EXPECT_EQ(sound.queuedNotes(), 32u);
}

TEST(Sound, WaitSoundDoneWaitsForTheLastNoteAndFinishesTheDriver) {
    test::SoundEvents events;
    VirtualClock clock(&events);
    Sound& sound = clock.sound;
    sound.waitSoundDone(); // idle: returns at once
    EXPECT_EQ(clock.now, 0u);
    EXPECT_EQ(events.waits.load(), 0);
    // The driver is finished even when there was nothing to wait for.
    EXPECT_EQ(clock.finishes, 1);
    sound.beep();
    sound.playNote(2000, 1);
    sound.waitSoundDone();
    EXPECT_EQ(clock.now, 1u + 144u + 32u);
    EXPECT_FALSE(sound.playing());
    EXPECT_EQ(events.waits.load(), 1);
    EXPECT_EQ(clock.finishes, 2);
}

TEST(Sound, TellsTheListenerWhenAStandardBeepStarts) {
    test::SoundEvents events;
    VirtualClock clock(&events);
    Sound& sound = clock.sound;
    std::vector<std::uint64_t> beepStarts;
    events.onBeep = [&] { beepStarts.push_back(clock.now); };
    sound.beep();
    sound.playNote(2999, 0.33);
    sound.beep();
    sound.waitSoundDone();
    // The note between the beeps is not reported, but its 11 ticks move the second beep to tick
    // 156.
    EXPECT_EQ(beepStarts, (std::vector<std::uint64_t>{1, 1 + 144 + 11}));
}

TEST(Sound, AdvancePlayerStopsAtTheNextBoundary) {
    VirtualClock clock;
    Sound& sound = clock.sound;
    sound.playNote(1000, 1);
    sound.playNote(2000, 1);
    EXPECT_EQ(sound.ticksToBoundary(), 1u);
    // Asks for 100 ticks but gets the one up to the boundary. The return value is the number of
    // ticks really advanced, so a caller can skip ahead without missing a change of note.
    EXPECT_EQ(sound.advancePlayer(100), 1u); // takes the first note
    EXPECT_EQ(sound.ticksToBoundary(), 32u);
    EXPECT_EQ(sound.advancePlayer(100), 32u); // the second starts
    EXPECT_EQ(sound.advancePlayer(32), 32u);  // then the player goes idle
    EXPECT_FALSE(sound.playing());
    EXPECT_EQ(sound.ticksToBoundary(), 0u);
    EXPECT_EQ(sound.advancePlayer(5), 0u);
}

} // namespace
} // namespace antena
