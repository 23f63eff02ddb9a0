// zelvaro_demo_synth: makes the demo material of the staged player folder from
// nothing but arithmetic: three short pieces of our own music with clear beats,
// encoded to MP3 by LAME, tagged with TagLib, plus lyrics in the two places the
// display plug-in looks (a time-stamped .lrc in the lyrics folder, and an ID3v2 USLT
// frame), and a playlist.
//
//   zelvaro_demo_synth LAME_EXECUTABLE STAGE_DIR
//
// Writes STAGE_DIR/demo/*.mp3, STAGE_DIR/demo/demo.m3u and
// STAGE_DIR/Plugins/Zelvaro/lyrics/<Artist - Title>.lrc. Deterministic: the same
// build makes the same music.

#include <spawn.h>
#include <sys/wait.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

// Declared so posix_spawn can hand this process's environment to the encoder.
extern char** environ;

namespace {

// Frames per second for every buffer, envelope time, bar length and the WAV header.
constexpr int kRate = 44100;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr const char* kArtist = "Zelvaro Demo Band";

// LrcFile writes a .lrc into the lyrics folder, UsltFrame puts the stamped text into the tag, and
// Nowhere leaves the song without lyrics.
enum class LyricsPlace { LrcFile, UsltFrame, Nowhere };

struct Song {
    std::string file;  // in demo/
    std::string title;
    int track;
    double bpm;
    std::array<int, 4> chords;  // MIDI roots of the four-bar progression
    std::array<bool, 4> minor;  // chord quality
    // The last bar is a closing bar: only a kick on beat 1 and the pad sound in it.
    int bars;
    // Drives the phrase choices and all drum noise, so a song renders the same on each run.
    std::uint32_t seed;
    LyricsPlace lyricsPlace;
    std::vector<std::string> lyrics;  // one line per two bars, from bar 2 on
};

// A small deterministic noise and choice source.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : state_(seed) {}
    // Unsigned arithmetic wraps modulo 2^32; the low 8 bits are dropped, so results run
    // 0..16777215.
    std::uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    // Next() % 65536 lies in 0..65535, so the result runs from -1.0 up to just under 1.0.
    double Noise() { return static_cast<double>(Next() % 65536) / 32768.0 - 1.0; }
    // Yields 0..n-1 by modulo; n must be above 0.
    int Pick(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint32_t state_;
};

// MIDI 69 is 440 Hz and every 12 steps double it: 57 gives 220 Hz.
double NoteHz(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(std::size_t frames) : left(frames), right(frames) {}
    // Pan 0 puts half of v into each channel, -1 all of it left; indices past the end are dropped,
    // so voices that outrun the buffer are cut off.
    void Add(std::size_t i, double v, double pan = 0.0) {  // pan -1..1
        if (i < left.size()) {
            left[i] += static_cast<float>(v * (1.0 - pan) * 0.5);
            right[i] += static_cast<float>(v * (1.0 + pan) * 0.5);
        }
    }
};

// 0.4 s (17640 frames) of a sine whose pitch falls from 130 Hz at t = 0 toward 45 Hz, plus a
// 40-frame click.
void Kick(Stereo& out, std::size_t at, double gain) {
    double phase = 0;
    for (std::size_t i = 0; i < kRate * 4 / 10; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double hz = 45.0 + 85.0 * std::exp(-t * 28.0);
        phase += kTwoPi * hz / kRate;
        const double click = i < 40 ? 0.3 * (1.0 - i / 40.0) : 0.0;
        out.Add(at + i, gain * (std::sin(phase) * std::exp(-t * 7.0) + click));
    }
}

// 0.25 s of noise and a 185 Hz tone; it draws one rng value per frame, so the noise each snare
// gets depends on every earlier draw.
void Snare(Stereo& out, std::size_t at, double gain, Lcg& rng) {
    for (std::size_t i = 0; i < kRate / 4; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double v = 0.55 * rng.Noise() * std::exp(-t * 20.0) +
                         0.35 * std::sin(kTwoPi * 185.0 * t) * std::exp(-t * 30.0);
        out.Add(at + i, gain * v, 0.1);
    }
}

// 0.05 s (2205 frames); differencing successive noise values (n - prev) leaves mostly high
// frequencies.
void HiHat(Stereo& out, std::size_t at, double gain, Lcg& rng) {
    double prev = 0;
    for (std::size_t i = 0; i < kRate / 20; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double n = rng.Noise();
        out.Add(at + i, gain * (n - prev) * 0.5 * std::exp(-t * 70.0), 0.35);
        prev = n;
    }
}

// A saw through a one-pole low-pass: round, audible bass or pad voice.
void Saw(Stereo& out, std::size_t at, std::size_t length, double midi, double gain, double cutoff,
         double decay, double attack, double pan, double detuneCents = 0.0) {
    const double hz = NoteHz(midi + detuneCents / 100.0);
    // One-pole coefficient: at 1400 Hz, 1 - exp(-2π·1400/44100) ≈ 0.18; at 420 Hz about 0.058, so
    // the bass is rounder.
    const double a = 1.0 - std::exp(-kTwoPi * cutoff / kRate);
    double phase = 0, lp = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += hz / kRate;
        // Phase is kept in cycles within [0, 1), so 2·phase - 1 is a saw from -1 to 1.
        phase -= std::floor(phase);
        lp += a * ((2.0 * phase - 1.0) - lp);
        // A linear rise over `attack` seconds times a decay that starts at t = 0, so the peak
        // stays below 1.
        const double env = std::min(1.0, t / attack) * std::exp(-t * decay);
        // The last 400 frames fade linearly to avoid a click; a note shorter than that starts
        // inside the fade.
        const double release = i + 400 > length ? (length - i) / 400.0 : 1.0;
        out.Add(at + i, gain * lp * env * release, pan);
    }
}

void Lead(Stereo& out, std::size_t at, std::size_t length, double midi, double gain) {
    const double hz = NoteHz(midi);
    double phase = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // ±0.4 % pitch at 5.5 Hz, faded in over the first 0.25 s (t·4 reaches 1).
        const double vibrato = 1.0 + 0.004 * std::sin(kTwoPi * 5.5 * t) * std::min(1.0, t * 4);
        phase += hz * vibrato / kRate;
        phase -= std::floor(phase);
        // 1 at phase 0, -1 at phase 0.5, a triangle.
        const double tri = 4.0 * std::abs(phase - 0.5) - 1.0;
        const double square = phase < 0.5 ? 1.0 : -1.0;
        const double env = std::min(1.0, t / 0.006) * std::exp(-t * 2.5);
        const double release = i + 600 > length ? (length - i) / 600.0 : 1.0;
        out.Add(at + i, gain * (0.8 * tri + 0.12 * square) * env * release, -0.05);
    }
}

// One four-bar phrase of eighth notes: a walk over the chord tones, with rests.
struct Note {
    int slot;    // eighth within the phrase, 0..31
    int length;  // in eighths
    int midi;
};

// Degree starts at 2 and moves by -1, 0 or +1 per note, clamped to the five tones. Slot 0 of each
// bar always gets a note; elsewhere one draw in five rests. A third of notes last two eighths,
// clipped at the bar's end (slot 7 gives length 1), so no note crosses a bar.
std::vector<Note> MakePhrase(const Song& s, Lcg& rng) {
    std::vector<Note> notes;
    int degree = 2;
    for (int bar = 0; bar < 4; ++bar) {
        const int root = s.chords[bar] + 12;  // melody two octaves over the chord roots
        // Root, third (3 for minor, 4 for major), fifth, octave, and the third an octave up.
        const std::array<int, 5> tones = {0, s.minor[bar] ? 3 : 4, 7, 12, s.minor[bar] ? 15 : 16};
        int slot = 0;
        while (slot < 8) {
            const int len = rng.Pick(3) == 0 ? 2 : 1;
            if (rng.Pick(5) != 0 || slot == 0) {
                degree = std::clamp(degree + rng.Pick(3) - 1, 0, 4);
                notes.push_back({bar * 8 + slot, std::min(len, 8 - slot), root + tones[degree]});
            }
            slot += len;
        }
    }
    return notes;
}

Stereo Render(const Song& s) {
    // At 96 bpm: beat 0.625 s, bar 2.5 s = 110250 frames, eighth 13781 frames (truncated from
    // 13781.25).
    const double beat = 60.0 / s.bpm;
    const double bar = 4 * beat;
    const auto barFrames = static_cast<std::size_t>(bar * kRate);
    const auto eighth = static_cast<std::size_t>(beat / 2 * kRate);
    // One second of tail lets the last kick and pad ring and holds the final fade; 15 bars at 96
    // bpm give 1697850 frames.
    const std::size_t total = barFrames * static_cast<std::size_t>(s.bars) + kRate;  // + tail
    Stereo out(total);
    Lcg rng(s.seed);
    // Both phrases are drawn before any drum noise from the same rng, so changing MakePhrase also
    // changes the drum sound.
    const auto phraseA = MakePhrase(s, rng);
    const auto phraseB = MakePhrase(s, rng);

    for (int b = 0; b < s.bars; ++b) {
        const std::size_t start = barFrames * static_cast<std::size_t>(b);
        const int chord = s.chords[b % 4];
        const bool last = b == s.bars - 1;
        // Drums: four on the floor, snare on 2 and 4, hats on the eighths.
        for (int q = 0; q < 4; ++q) {
            // Quarter offsets are truncated to whole frames per beat.
            const std::size_t at = start + static_cast<std::size_t>(q * beat * kRate);
            if (!last || q == 0) {
                Kick(out, at, 0.9);
            }
            if ((q == 1 || q == 3) && b >= 1 && !last) {
                Snare(out, at, 0.45, rng);
            }
        }
        // Hats from bar 1 on; even eighths get 0.25, odd ones 0.15.
        if (b >= 1 && !last) {
            for (int e = 0; e < 8; ++e) {
                HiHat(out, start + eighth * static_cast<std::size_t>(e), e % 2 == 0 ? 0.25 : 0.15,
                      rng);
            }
        }
        // Pad: the chord over the whole bar, slightly detuned left and right.
        const std::array<int, 3> triad = {0, s.minor[b % 4] ? 3 : 4, 7};
        // Each triad tone is two saws two octaves over the root, ±6 cents apart and panned ±0.6,
        // lasting the whole bar.
        for (int t : triad) {
            Saw(out, start, barFrames, chord + 24 + t, 0.07, 1400, 0.2, 0.08, -0.6, -6);
            Saw(out, start, barFrames, chord + 24 + t, 0.07, 1400, 0.2, 0.08, 0.6, 6);
        }
        // Bass on the eighths (quarters in the first bar).
        if (!last) {
            // In bar 0 the step of 2 plays eighths 0, 2, 4 and 6, the quarters.
            for (int e = 0; e < 8; e += b == 0 ? 2 : 1) {
                // Eighths 3 and 7 jump an octave up.
                const int octave = e % 4 == 3 ? 12 : 0;
                Saw(out, start + eighth * static_cast<std::size_t>(e), eighth, chord + octave, 0.35,
                    420, 5.0, 0.004, 0.0);
            }
        }
        // Melody from bar 2 on, phrases A A B A.
        if (b >= 2 && !last) {
            // Counts four-bar phrases from bar 2: bars 2-5 and 6-9 take A, 10-13 take B, 14-17 A
            // again.
            const int phraseIndex = (b - 2) / 4;
            const auto& phrase = phraseIndex % 4 == 2 ? phraseB : phraseA;
            const int barInPhrase = (b - 2) % 4;
            for (const auto& n : phrase) {
                // A note plays in the bar its slot falls in, at slot % 8 eighths into it.
                if (n.slot / 8 == barInPhrase) {
                    Lead(out, start + eighth * static_cast<std::size_t>(n.slot % 8),
                         eighth * static_cast<std::size_t>(n.length), n.midi, 0.22);
                }
            }
        }
    }
    // Master: gentle saturation, then a peak of -1 dBFS and a short fade at the end.
    float peak = 0;
    for (std::size_t i = 0; i < total; ++i) {
        // Gain 1.2 then tanh soft-clips loud sums into -1..1.
        out.left[i] = std::tanh(out.left[i] * 1.2f);
        out.right[i] = std::tanh(out.right[i] * 1.2f);
        peak = std::max({peak, std::abs(out.left[i]), std::abs(out.right[i])});
    }
    // Scales the peak to 0.89, about -1 dBFS; silence keeps gain 1 so nothing is divided by 0.
    const float gain = peak > 0 ? 0.89f / peak : 1.0f;
    const std::size_t fade = kRate;
    for (std::size_t i = 0; i < total; ++i) {
        // The last kRate frames (1 s) fade linearly, down to 1/44100 at the final frame.
        const float f = i + fade > total ? static_cast<float>(total - i) / fade : 1.0f;
        out.left[i] *= gain * f;
        out.right[i] *= gain * f;
    }
    return out;
}

// 16-bit PCM, 2 channels at kRate: byte rate kRate·4, block 4 bytes, data size frames·4; after
// mastering every sample lies within ±0.89, so ·32767 fits an int16.
bool WriteWav(const std::filesystem::path& path, const Stereo& s) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto frames = static_cast<std::uint32_t>(s.left.size());
    out.write("RIFF", 4);
    u32(36 + frames * 4);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(kRate);
    u32(kRate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(frames * 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s.left[i] * 32767))));
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s.right[i] * 32767))));
    }
    // The stream state covers both a failed open and failed writes.
    return static_cast<bool>(out);
}

// Runs the encoder at the given path (posix_spawn does not search PATH) at 128 kbit/s and quality
// 5; true only for a normal exit with status 0.
bool RunLame(const std::string& lame, const std::string& wav, const std::string& mp3) {
    std::vector<std::string> args = {lame, "--quiet", "-b", "128", "-q", "5", wav, mp3};
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, lame.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    // Waits again whenever waitpid fails.
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Rounds to centiseconds: 4.2857 s gives 429, printed [00:04.29].
std::string Stamp(double seconds) {
    const int cs = static_cast<int>(std::lround(seconds * 100));
    char text[32];
    std::snprintf(text, sizeof text, "[%02d:%02d.%02d]", cs / 6000, cs / 100 % 60, cs % 100);
    return text;
}

// The lyric lines stamped at the bars where they are sung (two bars per line from bar
// 2 on), then an empty line when the music ends.
std::string TimedLyrics(const Song& s) {
    const double bar = 4 * 60.0 / s.bpm;
    std::string text;
    int b = 2;
    for (const auto& line : s.lyrics) {
        // Lines land at bars 2, 4, 6, …: at 96 bpm bar 2 is [00:05.00].
        text += Stamp(b * bar) + line + "\r\n";
        b += 2;
    }
    // An empty line at the last bar clears the display: 14 · 2.5 s gives [00:35.00] for 15 bars.
    text += Stamp((s.bars - 1) * bar) + "\r\n";
    return text;
}

// False when TagLib cannot read the file as MPEG or the save fails.
bool Tag(const std::filesystem::path& mp3, const Song& s) {
    TagLib::MPEG::File file(mp3.c_str());
    if (!file.isValid()) {
        return false;
    }
    auto* tag = file.ID3v2Tag(true);
    tag->setArtist(kArtist);
    tag->setTitle(s.title);
    tag->setAlbum("Zelvaro Demo");
    tag->setTrack(static_cast<unsigned>(s.track));
    tag->setYear(2026);
    if (s.lyricsPlace == LyricsPlace::UsltFrame) {
        // The frame carries the same stamped text as a .lrc, stamps included.
        auto* frame = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::Latin1);
        frame->setLanguage("eng");
        frame->setText(TagLib::String(TimedLyrics(s), TagLib::String::UTF8));
        tag->addFrame(frame);  // the tag owns it
    }
    // StripOthers removes any other tag types; v3 writes ID3v2.3.
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v3);
}

// Each lyric list fits its song: 8 lines at bars 2..16 of 18, 6 lines at bars 2..12 of 15.
std::vector<Song> Songs() {
    return {
        {"01 Paper Lanterns.mp3",
         "Paper Lanterns",
         1,
         112,
         {57, 53, 48, 55},
         {true, false, false, false},
         18,
         1234567u,
         LyricsPlace::LrcFile,
         {"Paper lanterns on the river", "carry every name we gave them",
          "slow and golden, never hurried", "all the way down to the sea",
          "Hold the string and let it wander", "light goes further than the hand",
          "one more lantern for the morning", "one more for the ones who stay"}},
        {"02 Night Tram.mp3",
         "Night Tram",
         2,
         96,
         {50, 46, 53, 48},
         {true, false, false, false},
         15,
         424242u,
         LyricsPlace::UsltFrame,
         {"Last tram leaving at a quarter past", "windows humming with the city glow",
          "every stop a little story", "every light a name I used to know",
          "Ride it to the end of the line", "where the rails run out of road"}},
        {"03 Copper Wire.mp3",
         "Copper Wire",
         3,
         128,
         {52, 48, 55, 50},
         {true, false, false, false},
         20,
         777u,
         LyricsPlace::Nowhere,
         {}},
    };
}

}  // namespace

int main(int argc, char** argv) {
    // Exit 2 for wrong usage, 1 when a song cannot be made or tagged.
    if (argc != 3) {
        std::fprintf(stderr, "usage: zelvaro_demo_synth LAME_EXECUTABLE STAGE_DIR\n");
        return 2;
    }
    const std::string lame = argv[1];
    const std::filesystem::path stage = argv[2];
    const auto demo = stage / "demo";
    const auto lyrics = stage / "Plugins" / "Zelvaro" / "lyrics";
    std::error_code ec;
    // Errors are ignored here; a demo folder that cannot be made shows up as a failed WAV write.
    std::filesystem::create_directories(demo, ec);
    std::filesystem::create_directories(lyrics, ec);

    std::string playlist = "#EXTM3U\n";
    for (const auto& s : Songs()) {
        const auto wav = demo / (s.file + ".wav");
        const auto mp3 = demo / s.file;
        const auto music = Render(s);
        if (!WriteWav(wav, music) || !RunLame(lame, wav.string(), mp3.string())) {
            std::fprintf(stderr, "zelvaro_demo_synth: cannot make %s\n", mp3.c_str());
            std::filesystem::remove(wav, ec);
            return 1;
        }
        std::filesystem::remove(wav, ec);
        if (!Tag(mp3, s)) {
            std::fprintf(stderr, "zelvaro_demo_synth: cannot tag %s\n", mp3.c_str());
            return 1;
        }
        if (s.lyricsPlace == LyricsPlace::LrcFile) {
            std::ofstream(lyrics / (std::string(kArtist) + " - " + s.title + ".lrc"),
                          std::ios::binary)
                << TimedLyrics(s);
        }
        // Whole seconds, truncated: 1697850 frames give 38.
        const int seconds = static_cast<int>(music.left.size() / kRate);
        playlist += "#EXTINF:" + std::to_string(seconds) + "," + kArtist + " - " + s.title + "\n";
        playlist += s.file + "\n";
    }
    // Written only after every song succeeded, since each failure returns earlier.
    std::ofstream(demo / "demo.m3u", std::ios::binary) << playlist;
    return 0;
}
