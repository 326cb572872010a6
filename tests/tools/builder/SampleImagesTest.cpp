/*
 * Counts how often the encoder runs, to show that an image's bytes are kept under its name and
 * reused for the next pack.
 */
#include "builder/SampleImages.h"
#include "core/base/Variant.h"
#include "core/res/Resource.h"

#include <gtest/gtest.h>

TEST(SampleImages, AnImageIsEncodedOnceAndEveryPackCarriesTheSameEntry) {
    int32_t encoded = 0;
    const auto encode = [&] {
        ++encoded;
        return Formats::Bytes{1, 2, 3, 4};
    };
    Formats::PackWriter first, second, expected;
    Builder::addSampleImage(first, "im\\encodedOnce", encode);
    Builder::addSampleImage(second, "im\\encodedOnce", encode);
    EXPECT_EQ(encoded, 1);
    // Built by hand, so that both packs are compared with a known entry and not just with each
    // other.
    expected.addEntry(
        {Base::intValue(resImage), Base::stringValue("im\\encodedOnce"), Base::intValue(1)},
        {{1, 2, 3, 4}});
    EXPECT_EQ(first.content(), expected.content());
    EXPECT_EQ(second.content(), expected.content());

    Builder::addSampleImage(first, "im\\encodedOnceToo", encode);
    EXPECT_EQ(encoded, 2) << "another name is another image";
}
