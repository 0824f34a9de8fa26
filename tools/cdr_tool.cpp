// cdr_tool: builds a screen image file from its text source, and shows or unpacks one.
#include "portable/screen_renderer.h"
#include "tools/cdr_source.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* usage = "usage: cdr_tool build SOURCE OUTPUT   make a screen image file\n"
                              "       cdr_tool show [--plain] FILE   print an image in colour\n"
                              "       cdr_tool source FILE           print an image as a source\n";

// An empty file comes back as an empty string, not as a failure: copying nothing sets the fail bit
// on content, while only the state of in is tested.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return content.str();
}

std::vector<std::uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// Returns the exit status so that a caller can report and leave in one statement; load() has no
// status to return and ignores it.
int fail(const std::string& message) {
    std::cerr << "cdr_tool: " << message << '\n';
    return 1;
}

int build(const std::string& sourcePath, const std::string& outputPath) {
    const auto text = readFile(sourcePath);
    if (!text) return fail("cannot read " + sourcePath);
    std::vector<std::uint8_t> image;
    try {
        // The whole image is built in memory before the output is opened, so a mistake in the
        // source leaves an existing output file as it was.
        image = antena::cdr::buildImage(antena::cdr::parseSource(*text));
    } catch (const antena::cdr::SourceError& e) {
        return fail(sourcePath + ": " + e.what());
    }
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    // Closing flushes the buffered bytes, so a write that fails only at this point still shows in
    // the test below.
    out.close();
    if (!out) {
        std::remove(outputPath.c_str());
        return fail("cannot write " + outputPath);
    }
    return 0;
}

// Reports its own failures, so a caller that gets nullopt only has to return 1.
std::optional<antena::cdr::LoadedImage> load(const std::string& path) {
    const auto content = readFile(path);
    if (!content) {
        fail("cannot read " + path);
        return std::nullopt;
    }
    try {
        return antena::cdr::readImage(bytesOf(*content));
    } catch (const antena::cdr::ImageError& e) {
        fail(path + ": " + e.what());
        return std::nullopt;
    }
}

int show(const std::string& path, bool colour) {
    const auto image = load(path);
    if (!image) return 1;
    // Shown as the program's own screen would be, through the same renderer.
    antena::TextScreen screen;
    std::array<std::uint8_t, antena::TextScreen::storageBytes> cells{};
    for (std::size_t i = 0; i < image->screen.size(); ++i) {
        // Character and attribute alternate in the storage: cell 3 fills bytes 6 and 7.
        cells[2 * i] = image->screen[i].character;
        cells[2 * i + 1] = image->screen[i].attribute;
    }
    screen.storeBytes(0, cells);
    std::optional<antena::ColorMode> colors;
    if (colour) colors = antena::ColorMode::ansi16;
    std::cout << antena::renderScreenText(screen, colors);
    // These figures go to stderr, so redirected standard output holds the picture alone.
    std::fprintf(stderr, "segment %04X, offset %04X, length %u, %zu bytes stored\n",
                 image->header.segment, image->header.offset, image->header.length, image->stored);
    return 0;
}

int source(const std::string& path) {
    const auto image = load(path);
    if (!image) return 1;
    try {
        // The text is complete before any of it is printed, so an ImageError thrown here leaves
        // standard output empty. The try block in load() no longer covers this call.
        std::cout << antena::cdr::writeSource(image->screen);
    } catch (const antena::cdr::ImageError& e) {
        return fail(path + ": " + e.what());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "build") return build(args[1], args[2]);
    if (args.size() == 2 && args[0] == "show") {
        const char* noColor = std::getenv("NO_COLOR");
        // A NO_COLOR that is set but empty counts as not set, and colour stays on.
        return show(args[1], noColor == nullptr || *noColor == '\0');
    }
    // The option is accepted only between the command and the file name; "show FILE --plain" falls
    // through to the usage text.
    if (args.size() == 3 && args[0] == "show" && args[1] == "--plain") return show(args[2], false);
    if (args.size() == 2 && args[0] == "source") return source(args[1]);
    std::cerr << usage;
    // Status 2 marks a wrong command line, 1 a command that was understood but failed.
    return 2;
}
