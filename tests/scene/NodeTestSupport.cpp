/*
 * Supplies fake animations through the resource cache and builds transforms for the node tests.
 * The loaders are replaced before the pack is loaded, so requests for its entries reach the fakes.
 */
#include "scene/NodeTestSupport.h"

#include "core/res/FileStreams.h"
#include "core/res/ResourceMgr.h"

#include <memory>

CachedAnimations::CachedAnimations(const std::map<std::string, FakeAnimation>& animations) {
    // The map is captured by value, so the loader still works after the constructor's argument is
    // gone.
    loaders_->loadAnimation = [animations](const std::string& name) {
        // The entry's two files are taken from the pack, although the fake has no use for them.
        for (int file = 0; file < 2; ++file) {
            aifstream in;
            EXPECT_TRUE(in.open("ani\\" + name));
        }
        return std::shared_ptr<ANIMATION>(std::make_shared<FakeAnimation>(animations.at(name)));
    };
    loaders_->copyAnimation = [](const ANIMATION& cached, Base::Object*) {
        // The cast relies on the loader above, which makes each cached animation a FakeAnimation.
        return std::shared_ptr<ANIMATION>(
            std::make_shared<FakeAnimation>(static_cast<const FakeAnimation&>(cached)));
    };
    Formats::PackWriter writer;
    for (const auto& [name, animation] : animations)
        writer.addEntry({Base::intValue(resAnimation), Base::stringValue(name)},
                        {Formats::Bytes{}, Formats::Bytes{}});
    folder_.writePack("animations", writer);
    pack_ = ResourceMgr::instance().loadPack("animations", false);
}

::Transform placement(const Vector3& scale, const Vector3& angles, const Vector3& translation) {
    ::Transform t;
    Matrix3 scaling = Matrix3::zero;
    scaling.m[0][0] = scale.x;
    scaling.m[1][1] = scale.y;
    scaling.m[2][2] = scale.z;
    t.matrix = scaling * Matrix3::fromEulerAngles(angles.x, angles.y, angles.z);
    t.translation = translation;
    t.flags = ::Transform::Rotated | ::Transform::Translated;
    // The scale flags depend on the values: (1, 1, 1) sets neither, (2, 2, 2) sets Scaled alone,
    // and (1, 2, 1) sets both. Rotated and Translated are set even for zero angles and offsets.
    if (scale.x != 1 || scale.y != 1 || scale.z != 1) t.flags |= ::Transform::Scaled;
    if (scale.x != scale.y || scale.y != scale.z) t.flags |= ::Transform::ScaledUnevenly;
    return t;
}
