#include "support/scene_fixture.h"

#include "resources/pack_file.h"
#include "scene/model_writer.h"
#include "support/png_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

struct Quad {
    std::string entry;
    double x0, y0, x1, y1;
    Rgb colour;
};

void writeQuadPack(const std::string& path, const std::vector<Quad>& quads)
{
    std::vector<PackEntrySource> entries;
    // Keyed by colour, so quads of the same colour share one picture, named c0, c1 and so on in
    // order of first use; in main.pak kBackground becomes c0 and kLeaf c1.
    std::map<Rgb, std::string> pictures;
    for (const Quad& quad : quads) {
        if (!pictures.count(quad.colour)) {
            std::string name = "c" + std::to_string(pictures.size());
            pictures[quad.colour] = name;
            entries.push_back({name, solidPngRgba(8, 8, static_cast<unsigned char>(quad.colour.r),
                                                  static_cast<unsigned char>(quad.colour.g),
                                                  static_cast<unsigned char>(quad.colour.b))});
        }
    }
    // Model entries follow all the pictures; each quad spans x0, y0 to x1, y1 with its colour's
    // picture.
    for (const Quad& quad : quads)
        entries.push_back({quad.entry, encodeModel({makeQuadPart(pictures[quad.colour], quad.x0, quad.y0,
                                                                 quad.x1, quad.y1, ModelMaterial())})});
    std::string problem;
    // ASSERT_TRUE inside a void helper returns only from writeQuadPack, so writeFixturePacks keeps
    // writing the remaining packs after a failure.
    ASSERT_TRUE(writePackFile(path, entries, &problem)) << problem;
}

} // namespace

void writeFixturePacks(const std::string& dir)
{
    std::vector<Quad> main;
    for (const char* name : {"fon1", "fon2", "fon3"})
        main.push_back({name, -70, -45, 70, 45, kBackground});
    for (const char* name :
         {"list11", "list12", "list13", "list21", "list22", "list23", "list31", "list32", "list33"})
        main.push_back({name, -16, -16, 16, 16, kLeaf});
    writeQuadPack(dir + "/main.pak", main);
    writeQuadPack(dir + "/debug.pak", {{"ort", -1, -1, 1, 1, kGrey}});

    std::vector<Quad> clock = {
        {"podlozka", -9, -0.9, 9, 5.1, kBacking24},
        {"podlozka_am", -9, -0.9, 14.5, 5.1, kBacking12},
        {"dot", -0.4, 1.2, 0.4, 3.2, kWhite},
        {"am", -1.8, 0.2, 1.8, 3.8, kAm},
        {"pm", -1.8, 0.2, 1.8, 3.8, kPm},
        {"ciferblat", -8, -8, 8, 8, kDial},
        {"sec", -0.2, 0, 0.2, 7, kHand},
        {"min", -0.4, 0, 0.4, 6, kHand},
        {"chas", -0.6, 0, 0.6, 4, kHand},
    };
    std::vector<Quad> utils = {{"fps", -4, -1, 0, 1, kLabel}};
    // The digits 0 to 9 are named alike in clock.pak and utils.pak with different sizes, and their
    // separate packs keep the names from clashing.
    for (int digit = 0; digit <= 9; ++digit) {
        clock.push_back({std::to_string(digit), -1.4, -0.4, 1.4, 4.4, kWhite});
        utils.push_back({std::to_string(digit), -0.6, -1, 0.6, 1, kWhite});
    }
    writeQuadPack(dir + "/clock.pak", clock);
    writeQuadPack(dir + "/utils.pak", utils);

    std::vector<Quad> calendar = {
        {"fon", -30, -34, 30, 34, kCalendarPlain},
        {"fon_rus", -30, -34, 30, 34, kCalendarRussian},
        {"day", -28, -2.5, 28, 2.5, kWhite},
        {"day_rus", -28, -2.5, 28, 2.5, kWhite},
        {"null", -1, -1, 1, 1, kWhite},
        {"sel", -3.8, -3.8, 3.8, 3.8, kHighlight},
    };
    for (int month = 1; month <= 12; ++month)
        calendar.push_back({"m" + std::to_string(month), -15, -3, 15, 3, month == 12 ? kDecember : kWhite});
    for (int day = 1; day <= 31; ++day)
        calendar.push_back({std::to_string(day), -2.5, -2.5, 2.5, 2.5, kWhite});
    writeQuadPack(dir + "/calendar.pak", calendar);
}
