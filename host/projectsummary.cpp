/*
 * Writes a readable summary of a project to a stream. It prints a header, one line per medium in
 * project order (videos and pictures each have their own line builder), the usable-length totals,
 * the music with its sections and series sizes, and then the preferences and output format. Every
 * string taken from the project goes through shownText, so control characters reach the terminal
 * escaped. Every line is built by format, a printf-style helper that measures the text before
 * writing it.
 */
#include "host/projectsummary.h"

#include "host/terminaltext.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// Measures the text with a first vsnprintf into no buffer, then writes it into a vector one byte
// longer for the terminating null. The va_list is copied first because the measuring pass uses up
// `args`. A negative length from a formatting error gives a one-byte buffer and so an empty
// string.
std::string format(const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1);
    std::vsnprintf(text.data(), text.size(), pattern, again);
    va_end(again);
    return text.data();
}

// Picks the singular only for exactly 1, so a count of 0 reads as plural ("0 ranges").
const char* plural(size_t count, const char* one, const char* many)
{
    return count == 1 ? one : many;
}

void describeVideo(size_t index, const Medium& video, std::ostream& out)
{
    // The shot count printed is one more than the entries in shots, so a video with two entries
    // prints "3 shots". The length is end minus start: start 4 and end 10.5 print 6.50 s.
    out << format("  %3zu  video    id %-5d %8.2f s, usable %8.2f s in %zu %s, %zu %s, %zu %s%s  %s\n", index, video.id,
                  video.end - video.start, video.usableLength(), video.usable.size(),
                  plural(video.usable.size(), "range", "ranges"), video.shots.size() + 1,
                  plural(video.shots.size() + 1, "shot", "shots"), video.highlights.size(),
                  plural(video.highlights.size(), "highlight", "highlights"), video.ownSound ? ", own sound" : "",
                  shownText(video.path).c_str());
}

void describePicture(size_t index, const Medium& picture, std::ostream& out)
{
    out << format("  %3zu  picture  id %-5d rotation %g, motion mode %d", index, picture.id, picture.rotation,
                  picture.motionMode);
    // Only motion mode 3 adds the number of key rectangles; other modes print no count.
    if (picture.motionMode == 3)
        out << format(" with %zu key rectangles", picture.keyRects.size());
    out << (picture.exclusions.empty() ? "" : ", excluded") << "  " << shownText(picture.path) << '\n';
}

void describeMusic(const Music& music, std::ostream& out)
{
    // An empty source list prints one line and skips the sections and the series entirely.
    if (music.sources.empty()) {
        out << "Music: none\n";
        return;
    }
    out << format("Music: %zu %s, %.2f s, %zu %s\n", music.sources.size(),
                  plural(music.sources.size(), "source", "sources"), music.length, music.sections.size(),
                  plural(music.sections.size(), "section", "sections"));
    for (size_t i = 0; i < music.sections.size(); ++i) {
        const MusicSection& section = music.sections[i];
        // The quotes are added before padding, so they count toward the width of 12. The span
        // printed runs from times[0] to times[5], so each section's times must hold at least six
        // entries.
        out << format("  %3zu  %-12s tag %-3d %8.2f to %8.2f s, levels %d to %d\n", i,
                      ("\"" + shownText(section.name) + "\"").c_str(), section.tag, section.times[0].first,
                      section.times[5].first, section.low, section.high);
    }
    out << format("Series: intensity %zu, tempo %zu, cut candidates %zu, events %zu samples\n",
                  music.intensity.size(), music.tempo.size(), music.cutCandidates.size(), music.events.size());
}

} // namespace

void describeProject(const Project& project, std::ostream& out)
{
    out << "Project: " << shownText(project.file) << '\n';
    out << format("Media: %zu (%d %s, %d %s)\n", project.media.size(), project.videoCount(),
                  plural(static_cast<size_t>(project.videoCount()), "video", "videos"), project.pictureCount(),
                  plural(static_cast<size_t>(project.pictureCount()), "picture", "pictures"));
    for (size_t i = 0; i < project.media.size(); ++i) {
        if (project.media[i].isVideo())
            describeVideo(i, project.media[i], out);
        else
            describePicture(i, project.media[i], out);
    }
    out << format("Total usable video: %.2f s (%.2f s without exclusions)\n", project.usableVideoLength(),
                  project.referenceVideoLength());
    out << format("Pictures: %d\n", project.pictureCount());
    describeMusic(project.music, out);
    const Preferences& preferences = project.preferences;
    // The optional shuffle value is printed with %g when given. The temporary string from the
    // inner format lives until the end of the full expression, so its c_str stays valid for the
    // outer call.
    out << format("Preferences: flags 0x%X, user length %.2f s, shuffle %s, seed %u\n", preferences.flags,
                  preferences.userLength,
                  preferences.shuffle ? format("%g", *preferences.shuffle).c_str() : "not given", preferences.seed);
    out << format("Output: %ux%u at %g frames/s, audio %u Hz, %u channels, %u bits\n", project.video.width,
                  project.video.height, project.video.frameRate, project.audio.sampleRate, project.audio.channel,
                  project.audio.sampleSize);
}
