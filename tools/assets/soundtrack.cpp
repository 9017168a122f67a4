/*
 * Turns a fixed chord progression and a few melodies into two minutes of stereo audio. The write
 * functions fill one score with notes and drum hits timed in absolute seconds, choosing patterns
 * by bar number. The render functions then synthesise each event sample by sample and add it to
 * its instrument's bus, so overlapping notes sum. Lead and arpeggio next get an echo, and a last
 * pass ducks, reverberates, fades, saturates and scales the mix. Bar numbers are written into
 * several functions, so a section boundary can only move if they change together with the
 * progression.
 */
#include "tools/assets/soundtrack.h"

#include "tools/assets/synth.h"

#include <algorithm>
#include <cmath>

namespace qev_assets {

// [SECTION] Score ------------------------------------------------------------------------------

namespace {

// The bass root is separate from the voicing, so the pad can play an inversion: F has bass 41, but
// its lowest pad tone is 57, an A. Tones run from low to high, and the arpeggio's index pattern
// relies on that for its shape.
struct chord {
    int bass;     // MIDI note of the bass root
    int tones[3]; // pad voicing around middle C
};

constexpr chord Am{45, {57, 60, 64}};
constexpr chord F{41, {57, 60, 65}};
constexpr chord C{48, {55, 60, 64}};
constexpr chord G{43, {55, 59, 62}};
constexpr chord Dm{38, {57, 62, 65}};
constexpr chord E{40, {56, 59, 64}};
constexpr chord Em{40, {55, 59, 64}};

// One chord per bar.
const chord progression[soundtrackBars] = {
    Am, F, C,  G,  Am, F, C,  G,  Dm, E,                               // intro
    F,  G, Em, Am, F,  G, Em, Am, F,  G,  Em, Am, F,  Dm, E,           // calm section
    Am, F, C,  G,  Am, F, E,                                           // reprise
    Am, F, C,  G,  Am, F, C,  G,  Am, F,  C,  G,  Am, F,  C, G, Dm, E, // final section
    Am, F, C,  G,  Dm, E, Am, Am, Am, Am,                              // outro, last chord held
};

enum class part { intro, calm, reprise, final, outro };

// Each limit is the first bar of the next part, so bar 9 is still intro and bar 10 is calm. The
// limits have to agree with the rows of the progression and with the bar numbers tested in the
// writers.
part partOf(int bar)
{
    if (bar < 10)
        return part::intro;
    if (bar < 25)
        return part::calm;
    if (bar < 32)
        return part::reprise;
    if (bar < 50)
        return part::final;
    return part::outro;
}

// The length ends where the release begins. Each renderer adds its own release after it, so a note
// sounds longer than this and can overlap the next one.
struct note {
    double start;  // seconds
    double length; // seconds held
    double midi;
    float velocity;
};

enum class drum { kick, snare, closedHat, openHat, crash };

// A hit has no length, because the drum renderers decide how long each kind rings.
struct hit {
    double start;
    drum kind;
    float velocity;
};

// A melody written in beats from the start of its first bar: (beat, length in beats, MIDI).
struct phraseNote {
    // Beats may run past 4 into later bars: beat 12 is the downbeat of the phrase's fourth bar.
    double beat, length;
    int midi;
};

// The theme over Am F C G.
const std::vector<phraseNote> theme = {
    {0, 1, 76},      {1, 0.5, 74}, {1.5, 0.5, 72}, {2, 1, 69},  {3, 1, 72},  {4, 1.5, 69},
    {5.5, 0.5, 72},  {6, 1, 77},   {7, 1, 76},     {8, 1, 76},  {9, 1, 79},  {10, 0.5, 76},
    {10.5, 0.5, 74}, {11, 1, 72},  {12, 2, 74},    {14, 1, 71}, {15, 1, 67},
};
// Its second ending, resolving onto the tonic's fifth.
const std::vector<phraseNote> themeAnswer = {
    {0, 1, 76},      {1, 0.5, 74}, {1.5, 0.5, 72}, {2, 1, 69},  {3, 1, 72}, {4, 1.5, 69},
    {5.5, 0.5, 72},  {6, 1, 77},   {7, 1, 76},     {8, 1, 76},  {9, 1, 79}, {10, 0.5, 76},
    {10.5, 0.5, 74}, {11, 1, 72},  {12, 1, 74},    {13, 3, 76},
};
// Rising cadence over Dm E that leads into the next section.
const std::vector<phraseNote> cadence = {
    {0, 1, 77}, {1, 1, 76}, {2, 1, 74}, {3, 1, 77}, {4, 2, 76}, {6, 1, 80}, {7, 1, 83},
};
// The calm section's slow line over F G Em Am.
const std::vector<phraseNote> calmLine = {
    {0, 2, 81}, {2, 1, 79},  {3, 1, 77},  {4, 3, 79},  {7, 1, 74},
    {8, 2, 76}, {10, 2, 71}, {12, 1, 72}, {13, 1, 76}, {14, 2, 81},
};
// Twelve beats, to fit the three bars F Dm E that close the calm section.
const std::vector<phraseNote> calmClose = {
    {0, 2, 81}, {2, 2, 84}, {4, 2, 81}, {6, 2, 77}, {8, 2, 76}, {10, 1, 80}, {11, 1, 83},
};
// Follows the theme for its first eight beats, then spends the third and last bar on E, where the
// theme would go on to C and G.
const std::vector<phraseNote> repriseEnd = {
    {0, 1, 76}, {1, 0.5, 74}, {1.5, 0.5, 72}, {2, 1, 69}, {3, 1, 72},  {4, 1.5, 69}, {5.5, 0.5, 72},
    {6, 1, 77}, {7, 1, 76},   {8, 1, 71},     {9, 1, 76}, {10, 1, 80}, {11, 1, 83},
};
const std::vector<phraseNote> lastNote = {{0, 8, 81}};

double barStart(int bar)
{
    return bar * barSeconds;
}

// Moves a note by steps of the A minor scale (the white keys), so a harmony line stays in the
// key: a third below is two steps down. The E chord's raised G sharp moves as G would.
int scaleShift(int midi, int steps)
{
    // Leaving early keeps G sharp intact in unshifted melodies; the cadence's 80 would otherwise
    // come out as 79.
    if (steps == 0)
        return midi;
    static const int whiteKeys[7] = {0, 2, 4, 5, 7, 9, 11}; // C D E F G A B
    int pitch = midi % 12 == 8 ? 7 : midi % 12;
    int index = 0;
    // The bound stops the search at B. A black key other than G sharp would land on the white key
    // above it.
    while (index < 6 && whiteKeys[index] < pitch)
        ++index;
    // Counts white keys from MIDI 0, seven to the octave, so a shift can cross an octave without a
    // special case. For 76 (E) and -2 steps: 6 * 7 + 2 - 2 = 42, which maps back to 6 * 12 + 0 =
    // 72, the C below. The sum must not be negative, since division and remainder truncate towards
    // zero.
    int position = (midi / 12) * 7 + index + steps;
    return (position / 7) * 12 + whiteKeys[position % 7];
}

// Converts beats to absolute seconds. Notes are held for 92% of their written length, so a
// one-beat note is released after 0.46 s and the next attack, at 0.5 s, stands out even on a
// repeated pitch.
void addPhrase(std::vector<note>& out, const std::vector<phraseNote>& phrase, int bar,
               float velocity, int scaleSteps = 0)
{
    for (const phraseNote& n : phrase)
        out.push_back({barStart(bar) + n.beat * beatSeconds, n.length * beatSeconds * 0.92,
                       static_cast<double>(scaleShift(n.midi, scaleSteps)), velocity});
}

struct score {
    std::vector<note> pad, bass, arp, lead, softLead;
    std::vector<hit> drums;
};

// Layers enter with the bar number inside each part. The order in which hits are added matters,
// because renderDrums draws the noise for snares and cymbals from one running generator.
void writeDrums(score& s)
{
    auto add = [&](int bar, double beat, drum kind, float velocity) {
        s.drums.push_back({barStart(bar) + beat * beatSeconds, kind, velocity});
    };
    // A snare roll up to the end of the bar with rising velocity. From beat 3 in steps of 0.25 it
    // gives 4 hits at 0.35, 0.5, 0.65 and 0.8. The float factor comes first, so i / count is not
    // an integer division.
    auto fill = [&](int bar, double fromBeat, double step) {
        int count = static_cast<int>((4.0 - fromBeat) / step);
        for (int i = 0; i < count; ++i)
            add(bar, fromBeat + i * step, drum::snare, 0.35f + 0.6f * i / count);
    };
    for (int bar = 0; bar < soundtrackBars; ++bar) {
        switch (partOf(bar)) {
        case part::intro:
            if (bar >= 2)
                for (int b = 0; b < 4; ++b)
                    add(bar, b, drum::kick, 1.0f);
            if (bar >= 4)
                for (int b = 0; b < 4; ++b)
                    add(bar, b + 0.5, drum::closedHat, 0.7f);
            // The backbeat stops before bar 9, where the roll takes the place of the snare on beat
            // 3.
            if (bar >= 6 && bar < 9) {
                add(bar, 1, drum::snare, 0.9f);
                add(bar, 3, drum::snare, 0.9f);
            }
            if (bar == 9) {
                add(bar, 1, drum::snare, 0.9f);
                fill(bar, 2, 0.25);
            }
            break;
        case part::calm:
            if (bar == 10)
                add(bar, 0, drum::crash, 0.8f);
            add(bar, 0, drum::kick, 0.9f);
            // Half-time feel: one snare in the middle of the bar instead of two. Bars 10 to 13
            // keep just the downbeat kick, plus the crash that opens the section.
            if (bar >= 14) {
                add(bar, 2.5, drum::kick, 0.6f);
                add(bar, 2, drum::snare, 0.7f);
                for (int b = 0; b < 8; ++b)
                    add(bar, b * 0.5, drum::closedHat, b % 2 ? 0.35f : 0.5f);
            }
            if (bar == 24)
                fill(bar, 3, 0.25);
            break;
        case part::reprise:
        case part::final:
            if (bar == 25 || bar == 32 || bar == 35 || bar == 40 || bar == 45)
                add(bar, 0, drum::crash, 1.0f);
            for (int b = 0; b < 4; ++b)
                add(bar, b, drum::kick, 1.0f);
            // The last bar of each of these two parts swaps its second backbeat for a roll into
            // the next part.
            if (bar == 31 || bar == 49) {
                add(bar, 1, drum::snare, 1.0f);
                fill(bar, 2, 0.25);
            } else {
                add(bar, 1, drum::snare, 1.0f);
                add(bar, 3, drum::snare, 1.0f);
            }
            for (int i = 0; i < 16; ++i) {
                // Step 14 is beat 3.5, the last offbeat eighth. The open hat replaces the closed
                // one there, and the other offbeat eighths (steps 2, 6 and 10) are accented.
                if (i == 14)
                    add(bar, i * 0.25, drum::openHat, 0.6f);
                else
                    add(bar, i * 0.25, drum::closedHat, i % 4 == 2 ? 0.8f : 0.4f);
            }
            break;
        case part::outro:
            if (bar == 50) {
                add(bar, 0, drum::crash, 1.0f);
                add(bar, 0, drum::kick, 1.0f);
            }
            break;
        }
    }
}

void writeBass(score& s)
{
    // Semitones above the chord's root for the eight eighth notes of a bar. Over Am (45) the drive
    // pattern plays 45 45 57 45 45 45 57 52.
    static const int drive[8] = {0, 0, 12, 0, 0, 0, 12, 7};
    static const int octaves[8] = {0, 12, 0, 12, 0, 12, 7, 12};
    for (int bar = 0; bar < soundtrackBars; ++bar) {
        const chord& c = progression[bar];
        double at = barStart(bar);
        switch (partOf(bar)) {
        case part::intro:
        case part::reprise:
            // The pad plays alone in the first two bars. This break leaves the switch, not the
            // loop over the bars.
            if (bar < 2)
                break;
            for (int i = 0; i < 8; ++i)
                s.bass.push_back(
                    {at + i * 0.25, 0.2, double(c.bass + drive[i]), i % 2 ? 0.8f : 1.0f});
            break;
        case part::calm:
            // Root on beats 0 and 1.5, then the fifth on beat 3, each ending just before the next
            // begins.
            s.bass.push_back({at, 0.7, double(c.bass), 1.0f});
            s.bass.push_back({at + 0.75, 0.7, double(c.bass), 0.8f});
            s.bass.push_back({at + 1.5, 0.45, double(c.bass + 7), 0.8f});
            break;
        case part::final:
            // The accent falls on the odd eighths here, the reverse of the drive pattern, which
            // stresses the notes between the kicks.
            for (int i = 0; i < 8; ++i)
                s.bass.push_back(
                    {at + i * 0.25, 0.2, double(c.bass + octaves[i]), i % 2 ? 1.0f : 0.8f});
            break;
        case part::outro:
            // The root at bar 56 is held for 6 s, from 112 s to 118 s, and stands in for bars 57
            // to 59, which add nothing.
            if (bar < 56)
                s.bass.push_back({at, 1.9, double(c.bass), 0.9f});
            else if (bar == 56)
                s.bass.push_back({at, 6.0, double(c.bass), 0.9f});
            break;
        }
    }
}

void writeHarmony(score& s)
{
    for (int bar = 0; bar < soundtrackBars; ++bar) {
        const chord& c = progression[bar];
        part p = partOf(bar);
        float velocity = p == part::calm ? 1.0f : p == part::outro ? 0.9f : 0.7f;
        // The final chord is one long note per tone instead of four repeats, so it has no new
        // attack at each bar line. It is held until 118.5 s, and its release ends before the track
        // does.
        if (bar >= 56) {
            if (bar == 56)
                for (int tone : c.tones)
                    s.pad.push_back({barStart(bar), 6.5, double(tone), velocity});
            continue;
        }
        // Held for the whole bar, so the release of one chord overlaps the slow attack of the next
        // and leaves no gap.
        for (int tone : c.tones)
            s.pad.push_back({barStart(bar), barSeconds, double(tone), velocity});
        // Arpeggio: chord tones an octave up in sixteenths, rising and falling.
        if (p == part::reprise || p == part::final) {
            // Indices into the chord tones, played twice per bar. Am (57 60 64) gives 69 72 76 72
            // 69 76 72 76 after the octave shift.
            static const int order[8] = {0, 1, 2, 1, 0, 2, 1, 2};
            for (int i = 0; i < 16; ++i)
                s.arp.push_back({barStart(bar) + i * 0.125, 0.1, double(c.tones[order[i % 8]] + 12),
                                 i % 4 == 0 ? 1.0f : 0.7f});
        }
    }
}

// Places each phrase on the bar where the progression reaches the chords it was written for. The
// theme takes four bars and the cadence two, so a theme at 4 is followed by the cadence at 8.
// Moving a phrase without its chords makes them clash.
void writeMelody(score& s)
{
    addPhrase(s.lead, theme, 4, 0.8f);
    addPhrase(s.lead, cadence, 8, 0.8f);
    addPhrase(s.softLead, calmLine, 14, 0.9f);
    addPhrase(s.softLead, calmLine, 18, 0.9f);
    addPhrase(s.softLead, calmClose, 22, 0.9f);
    addPhrase(s.lead, theme, 25, 0.9f);
    addPhrase(s.lead, repriseEnd, 29, 0.9f);
    addPhrase(s.lead, theme, 32, 1.0f);
    addPhrase(s.lead, themeAnswer, 36, 1.0f);
    addPhrase(s.lead, theme, 40, 1.0f);
    addPhrase(s.lead, theme, 40, 0.5f, -2); // a harmony a third below, second time round
    addPhrase(s.lead, themeAnswer, 44, 1.0f);
    addPhrase(s.lead, themeAnswer, 44, 0.5f, -2);
    addPhrase(s.lead, cadence, 48, 1.0f);
    addPhrase(s.softLead, theme, 50, 0.8f);
    addPhrase(s.softLead, cadence, 54, 0.8f);
    addPhrase(s.softLead, lastNote, 56, 0.8f);
}

// [SECTION] Voices -------------------------------------------------------------------------------

std::size_t frameAt(double seconds)
{
    // Rounds to the nearest frame: 0.125 s is 5512.5 frames and becomes 5513. Times must not be
    // negative, as the result is unsigned.
    return static_cast<std::size_t>(std::lround(seconds * sampleRate));
}

// A sine whose pitch drops from 162 Hz towards 42 Hz, with a 4 ms click on top for the attack. The
// phase is summed step by step because the frequency changes; computing it as frequency times t
// would bend the pitch wrongly.
void renderKick(stereoBus& bus, double start, float velocity)
{
    std::size_t first = frameAt(start);
    double phase = 0.0;
    for (int i = 0; i < sampleRate / 2; ++i) {
        double t = double(i) / sampleRate;
        double frequency = 42.0 + 120.0 * std::exp(-t * 28.0);
        phase += frequency / sampleRate;
        double body = std::sin(2.0 * pi * phase) * std::exp(-t * 7.0);
        double click = t < 0.004 ? (1.0 - t / 0.004) * 0.4 : 0.0;
        bus.add(first + i, static_cast<float>((body + click) * velocity));
    }
}

// Mixes a short falling sine for the drum body with filtered noise for the rattle. The body decays
// faster (25 against 15), so the noise forms the tail. The generator is passed by reference, so
// successive snares get different noise.
void renderSnare(stereoBus& bus, double start, float velocity, noise& source)
{
    std::size_t first = frameAt(start);
    svf tone;
    tone.setup(3200.0, 0.8);
    const panGains side = stereoBus::pan(-0.1f);
    double phase = 0.0;
    for (int i = 0; i < sampleRate / 3; ++i) {
        double t = double(i) / sampleRate;
        phase += (180.0 + 60.0 * std::exp(-t * 40.0)) / sampleRate;
        double body = std::sin(2.0 * pi * phase) * std::exp(-t * 25.0) * 0.6;
        tone.process(source.next());
        double rattle = (tone.band + tone.high * 0.5) * std::exp(-t * 15.0) * 0.9;
        bus.add(first + i, static_cast<float>((body + rattle) * velocity), side);
    }
}

// High-passed noise with an exponential decay. The seconds argument cuts the tail off, so it has
// to suit the decay: the closed hat's 70 over 0.08 s has fallen to about 0.4% by then.
void renderCymbal(stereoBus& bus, double start, float velocity, double decay, double cutoff,
                  double seconds, float pan, noise& source)
{
    std::size_t first = frameAt(start);
    svf filter;
    filter.setup(cutoff, 0.7);
    const panGains gains = stereoBus::pan(pan);
    int frames = static_cast<int>(seconds * sampleRate);
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / sampleRate;
        filter.process(source.next());
        bus.add(first + i, static_cast<float>(filter.high * std::exp(-t * decay) * velocity),
                gains);
    }
}

void renderDrums(stereoBus& bus, const std::vector<hit>& hits)
{
    // One generator with a fixed seed serves all hits in order, which makes the result repeatable.
    // Adding or removing a snare or cymbal changes the noise of every later one; kicks draw none.
    noise source(0x5eed1234u);
    for (const hit& h : hits) {
        switch (h.kind) {
        case drum::kick: renderKick(bus, h.start, h.velocity); break;
        case drum::snare: renderSnare(bus, h.start, h.velocity, source); break;
        case drum::closedHat:
            renderCymbal(bus, h.start, h.velocity * 0.45f, 70.0, 8000.0, 0.08, 0.3f, source);
            break;
        case drum::openHat:
            renderCymbal(bus, h.start, h.velocity * 0.4f, 9.0, 7000.0, 0.4, 0.3f, source);
            break;
        case drum::crash:
            renderCymbal(bus, h.start, h.velocity * 0.35f, 1.6, 4500.0, 2.5, -0.3f, source);
            break;
        }
    }
}

// Two slightly detuned saws go through a closing low-pass, and a sine an octave below is added
// after the filter so that its level stays steady.
void renderBass(stereoBus& bus, const note& n)
{
    double frequency = noteFrequency(n.midi);
    double step = frequency / sampleRate, sub = 0.0, saw1 = 0.0, saw2 = 0.0;
    svf filter;
    const double release = 0.03;
    int frames = static_cast<int>((n.length + release) * sampleRate);
    std::size_t first = frameAt(n.start);
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / sampleRate;
        // The filter is retuned every 16 samples to save work. Frame 0 is included, so it is set
        // before its first use. Velocity also scales the sweep: at 1.0 it starts from 1840 Hz, at
        // 0.8 from 1500 Hz, so softer notes are duller too.
        if (i % 16 == 0)
            filter.setup(140.0 + 1700.0 * std::exp(-t * 14.0) * n.velocity, 1.6);
        float oscillators = sawWave(saw1, step) + 0.7f * sawWave(saw2, step * 1.004);
        filter.process(oscillators * 0.5f);
        double level = adsr(t, n.length, 0.003, 0.1, 0.8, release);
        double value = (filter.low + 0.8 * std::sin(2.0 * pi * sub)) * level * n.velocity;
        bus.add(first + i, static_cast<float>(value));
        // Each phase has to advance by the same step that was passed to its oscillator, since the
        // step sets the width of the edge correction.
        advance(saw1, step);
        advance(saw2, step * 1.004);
        advance(sub, step * 0.5);
    }
}

// Three detuned saws per side, a slowly breathing low-pass.
void renderPad(stereoBus& bus, const note& n)
{
    static const double detune[2][3] = {{0.9962, 1.0, 1.0051}, {0.9949, 1.0021, 1.0038}};
    double base = noteFrequency(n.midi) / sampleRate;
    // Staggered starting phases keep the saws from jumping together at the start of a note.
    // Different phases and detuning per side make the pad wide.
    double phases[2][3] = {{0.0, 0.31, 0.67}, {0.13, 0.52, 0.89}};
    svf filters[2];
    const double release = 0.9;
    int frames = static_cast<int>((n.length + release) * sampleRate);
    std::size_t first = frameAt(n.start);
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / sampleRate;
        // The sweep follows track time rather than note time, so all tones of a chord move
        // together and a new chord carries on where the last one was. One cycle is 16 s, or eight
        // bars: 2300 Hz at 4 s, 700 Hz at 12 s.
        double absolute = n.start + t;
        if (i % 32 == 0) {
            double sweep = 0.5 + 0.5 * std::sin(2.0 * pi * absolute / 16.0);
            for (svf& f : filters)
                f.setup(700.0 + 1600.0 * sweep, 0.9);
        }
        double level = adsr(t, n.length, 0.35, 0.5, 0.85, release) * n.velocity;
        float out[2];
        for (int c = 0; c < 2; ++c) {
            float sum = 0.0f;
            for (int o = 0; o < 3; ++o) {
                double step = base * detune[c][o];
                sum += sawWave(phases[c][o], step);
                advance(phases[c][o], step);
            }
            filters[c].process(sum / 3.0f);
            out[c] = static_cast<float>(filters[c].low * level);
        }
        bus.addStereo(first + i, out[0], out[1]);
    }
}

void renderArp(stereoBus& bus, const note& n, float pan)
{
    double step = noteFrequency(n.midi) / sampleRate, phase = 0.0;
    const panGains gains = stereoBus::pan(pan);
    svf filter;
    // The 0.05 s added here is the release passed to adsr below. The two must match, or the tail
    // is cut short or silent frames are rendered.
    int frames = static_cast<int>((n.length + 0.05) * sampleRate);
    std::size_t first = frameAt(n.start);
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / sampleRate;
        if (i % 16 == 0)
            filter.setup(600.0 + 4000.0 * std::exp(-t * 30.0), 2.0);
        filter.process(sawWave(phase, step));
        advance(phase, step);
        double level = adsr(t, n.length, 0.002, 0.06, 0.3, 0.05) * n.velocity;
        bus.add(first + i, static_cast<float>(filter.low * level), gains);
    }
}

// The lead: square and saw with delayed vibrato. The soft variant is rounder and slower.
void renderLead(stereoBus& bus, const note& n, bool soft)
{
    double base = noteFrequency(n.midi) / sampleRate, phase = 0.0, phase2 = 0.0;
    svf filter;
    const double release = soft ? 0.4 : 0.12;
    int frames = static_cast<int>((n.length + release) * sampleRate);
    std::size_t first = frameAt(n.start);
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / sampleRate;
        // The depth grows over the first 0.4 s to 0.6%, about a tenth of a semitone, so short
        // notes stay almost straight.
        double vibrato = 1.0 + 0.006 * std::min(1.0, t / 0.4) * std::sin(2.0 * pi * 5.5 * t);
        double step = base * vibrato;
        if (i % 16 == 0) {
            double cutoff =
                soft ? 1200.0 + 600.0 * std::exp(-t * 4.0) : 1800.0 + 3500.0 * std::exp(-t * 10.0);
            filter.setup(cutoff, 1.0);
        }
        // The soft voice is a sine plus a saw one octave up. The other is a square plus a saw 0.3%
        // sharp, which beats slowly against it.
        float tone = soft ? 0.6f * static_cast<float>(std::sin(2.0 * pi * phase)) +
                                0.4f * sawWave(phase2, step * 2.0)
                          : 0.6f * squareWave(phase, step) + 0.4f * sawWave(phase2, step * 1.003);
        filter.process(tone);
        advance(phase, step);
        advance(phase2, (soft ? step * 2.0 : step * 1.003));
        double level = soft ? adsr(t, n.length, 0.08, 0.3, 0.8, release)
                            : adsr(t, n.length, 0.005, 0.15, 0.7, release);
        bus.add(first + i, static_cast<float>(filter.low * level * n.velocity));
    }
}

// Ping-pong echo of a dotted eighth, fed from both channels into alternating sides.
void addEcho(stereoBus& bus, double seconds, float feedback, float wet)
{
    // The delay must come to at least one frame, because the loop reads the lines at index 0
    // straight away.
    std::size_t delay = frameAt(seconds);
    std::vector<float> lineL(delay, 0.0f), lineR(delay, 0.0f);
    std::size_t at = 0;
    for (std::size_t i = 0; i < bus.frames(); ++i) {
        // Both echoes are read before either line is overwritten. The input enters the left line
        // alone and the right line is fed from the left, so with 0.35 feedback an impulse returns
        // left at 1, right at 0.35, then left at 0.1225, each times wet.
        float echoL = lineL[at], echoR = lineR[at];
        float mono = 0.5f * (bus.left[i] + bus.right[i]);
        lineL[at] = mono + echoR * feedback;
        lineR[at] = echoL * feedback;
        bus.left[i] += echoL * wet;
        bus.right[i] += echoR * wet;
        if (++at == delay)
            at = 0;
    }
}

// Level of everything the kick pushes aside: pad and bass dip under each kick and swell back.
std::vector<float> kickDucking(const std::vector<hit>& hits, std::size_t frames)
{
    std::vector<float> gain(frames, 1.0f);
    for (const hit& h : hits) {
        if (h.kind != drum::kick)
            continue;
        std::size_t first = frameAt(h.start);
        for (int i = 0; i < sampleRate / 2 && first + i < frames; ++i) {
            float dip =
                static_cast<float>(0.45 * h.velocity * std::exp(-double(i) / sampleRate * 9.0));
            // Where kicks overlap, the deeper dip wins; multiplying would push the level lower
            // with each kick. A full-velocity kick starts at 0.55 and is back to about 0.995 after
            // half a second.
            gain[first + i] = std::min(gain[first + i], 1.0f - dip);
        }
    }
    return gain;
}

} // namespace

// [SECTION] Mix ----------------------------------------------------------------------------------

std::vector<float> renderSoundtrack()
{
    score s;
    writeDrums(s);
    writeBass(s);
    writeHarmony(s);
    writeMelody(s);

    const std::size_t frames = frameAt(soundtrackSeconds);
    // One bus per instrument, so that echo, ducking, reverb send and level can differ. Bass lines
    // and melodies may be rendered in any order, since buses just add.
    stereoBus drums(frames), bass(frames), pad(frames), arp(frames), lead(frames);
    renderDrums(drums, s.drums);
    for (const note& n : s.bass)
        renderBass(bass, n);
    for (const note& n : s.pad)
        renderPad(pad, n);
    // Notes alternate between left and right by index. Each arpeggio bar holds 16 notes, so every
    // bar starts on the left.
    for (std::size_t i = 0; i < s.arp.size(); ++i)
        renderArp(arp, s.arp[i], i % 2 ? 0.45f : -0.45f);
    for (const note& n : s.lead)
        renderLead(lead, n, false);
    for (const note& n : s.softLead)
        renderLead(lead, n, true);
    // The echo has to be in the buses before the mix loop, so that the repeats feed the reverb as
    // well.
    addEcho(lead, 3 * beatSeconds / 4, 0.35f, 0.35f);
    addEcho(arp, 3 * beatSeconds / 4, 0.3f, 0.3f);

    std::vector<float> duck = kickDucking(s.drums, frames);
    reverb room;
    std::vector<float> mix(frames * 2);
    const std::size_t fadeFrom = frameAt(soundtrackSeconds - 3.0);
    for (std::size_t i = 0; i < frames; ++i) {
        // Bass is left out of the reverb, which keeps the low end dry. The sends are taken before
        // ducking, so the pad's reverb does not dip with the kick.
        float sendL =
            pad.left[i] * 0.5f + lead.left[i] * 0.6f + drums.left[i] * 0.15f + arp.left[i] * 0.4f;
        float sendR = pad.right[i] * 0.5f + lead.right[i] * 0.6f + drums.right[i] * 0.15f +
                      arp.right[i] * 0.4f;
        float wetL, wetR;
        room.process(sendL, sendR, wetL, wetR);
        float l = drums.left[i] * 0.8f + duck[i] * (bass.left[i] * 0.45f + pad.left[i] * 0.4f) +
                  arp.left[i] * 0.22f + lead.left[i] * 0.35f + wetL * 0.9f;
        float r = drums.right[i] * 0.8f + duck[i] * (bass.right[i] * 0.45f + pad.right[i] * 0.4f) +
                  arp.right[i] * 0.22f + lead.right[i] * 0.35f + wetR * 0.9f;
        if (i >= fadeFrom) {
            // Falls in a straight line from 1 at 117 s to nearly 0 on the last frame. It also
            // covers the reverb, so no tail is cut off at the end.
            float fade = 1.0f - float(i - fadeFrom) / float(frames - fadeFrom);
            l *= fade;
            r *= fade;
        }
        mix[2 * i] = l;
        mix[2 * i + 1] = r;
    }

    // Gentle saturation rounds off the drum peaks, then the whole is scaled to a fixed peak with
    // headroom for the encoder's overshoot.
    float peak = 0.0f;
    for (float& v : mix) {
        v = std::tanh(v * 0.9f);
        peak = std::max(peak, std::fabs(v));
    }
    const float target = 0.84f;
    // The peak is measured after saturation, so the loudest sample ends at 0.84. A silent mix is
    // left as it is, avoiding a division by zero.
    if (peak > 0.0f)
        for (float& v : mix)
            v *= target / peak;
    return mix;
}

} // namespace qev_assets
