// Images decoded ahead of their card: each start gives one image per element, taken in the
// order started, with a failed decoding's error kept for the card that shows the image.
#include <gtest/gtest.h>

#include "base/command_error.h"
#include "images/images_ahead.h"
#include "tools_test_support.h"

namespace kt739::tools {
namespace {

using test::scratch_folder;

// Makes one image element per path, in the order given. A path may repeat, and each repeat is an
// element of its own.
card card_of(const std::vector<std::filesystem::path>& images) {
    card c;
    for (const std::filesystem::path& path : images) {
        image_element image;
        image.source = path;
        element e;
        e.kind = image;
        c.elements.push_back(e);
    }
    return c;
}

TEST(ImagesAhead, GivesEachStartedImageOnceThenDecodesOnDemand) {
    const scratch_folder folder;
    test::write_png(folder / "red.png", 2, 1, false, {255, 0, 0, 255, 0, 0});
    test::write_png(folder / "blue.png", 1, 1, false, {0, 0, 255});
    const image_loader loader;
    // Declared after the folder and the loader, so it is destroyed before both of them.
    images_ahead ahead(loader);
    ahead.start(card_of({folder / "red.png", folder / "blue.png", folder / "red.png"}));
    // The card starts red, blue, red. Round 0 takes the first red and the blue, round 1 the second
    // red, and by then no started blue is left. The remaining loads must decode on demand and give
    // the same pixels.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(ahead.load(folder / "red.png").pixels.view().pixel(1, 0), 0x0000FFu);
        EXPECT_EQ(ahead.load(folder / "blue.png").pixels.view().pixel(0, 0), 0xFF0000u);
    }
}

TEST(ImagesAhead, AFailedDecodingIsReportedWhenItsImageIsTaken) {
    const scratch_folder folder;
    test::write_png(folder / "good.png", 1, 1, false, {1, 2, 3});
    const image_loader loader;
    images_ahead ahead(loader);
    ahead.start(card_of({folder / "missing.png", folder / "good.png"}));
    // Taken first although it was started second: the failure of missing.png must neither surface
    // here nor spoil this image, but wait until its own path is asked for.
    EXPECT_EQ(ahead.load(folder / "good.png").size().cx, 1);
    try {
        ahead.load(folder / "missing.png");
        FAIL() << "no error";
    } catch (const command_error& error) {
        EXPECT_EQ(error.status(), exit_status::bad_input);
        EXPECT_EQ(std::string(error.what()), (folder / "missing.png").string() +
                                                 ": cannot read it: No such file or directory");
    }
}

} // namespace
} // namespace kt739::tools
