/*
 * Writes every context of the sample as one set of stage files and three packs.
 * writeSampleContexts lists the context names, and for each one writeStageFiles collects records
 * into a single stage description and saves it. The packs follow, one per hardware level, with the
 * context's name choosing which resources go in. Records refer to their values by the indices that
 * addValue returns, so a record belongs to the stage it was built with.
 */
#include "builder/SampleContexts.h"

#include "builder/SampleAnimations.h"
#include "builder/SampleBox.h"
#include "builder/SampleAmbientCars.h"
#include "builder/SampleFigure.h"
#include "builder/SampleHud.h"
#include "builder/SampleObjects.h"
#include "builder/SamplePedestrians.h"
#include "builder/SampleCarData.h"
#include "builder/SampleGameplay.h"
#include "builder/SampleGarage.h"
#include "builder/SampleInterface.h"
#include "builder/SampleLevel.h"
#include "builder/SampleParticles.h"
#include "builder/SampleStateMachine.h"
#include "builder/SampleTrafficLight.h"
#include "builder/SampleTechniques.h"
#include "builder/SampleWheelTrace.h"
#include "core/base/StreamEncoders.h"
#include "formats/PackWriter.h"
#include "formats/ParamTreeWriter.h"
#include "formats/StageFileWriter.h"

#include <vector>

namespace Builder {

namespace {

// The value of the parameter "data" of "world\Params": one parameter tree named after the
// context, whose "name" is the context's name.
void writeParamsData(aostream& out, const std::string& context) {
    // For "ctxGlob" this writes 1, the string "ctxGlob", then a group "ctxGlob" whose "name" is
    // "ctxGlob": the context's name appears three times.
    writeInt32(out, 1);
    writeString(out, context);
    writeParamTree(out, ParamTreeEntry::group(
                            context, {ParamTreeEntry::param("name", {Base::stringValue(context)})}));
}

// The physics world of the global context: gravity, then the step parameter (the step itself
// comes from "physics"/"frequency").
Formats::StageRecordDesc physWorldRecord(Formats::StageFilesDesc& stage) {
    int32_t main = stage.addValue([](aostream&) {});
    int32_t env = stage.addValue([](aostream& out) {
        writeFloat(out, 0.0f);
        writeFloat(out, -9.81f);
        writeFloat(out, 0.0f);
    });
    int32_t sim = stage.addValue([](aostream& out) { writeFloat(out, 0.0f); });
    // The first number of each pair must match the value numbers in physWorldType: 0 for the main
    // block, 2 for "env" and 3 for "sim". Number 1 is not used by this type.
    return {"world\\PhysWorld", {}, {{0, main}, {2, env}, {3, sim}}};
}

void writeStageFiles(const std::string& folder, const std::string& context) {
    Formats::StageFilesDesc stage;
    int32_t main = stage.addValue([](aostream&) {});  // "world\Params" keeps no main data
    // The lambda holds context by reference, which stays valid because the stage is saved before
    // this function returns.
    int32_t data = stage.addValue([&](aostream& out) { writeParamsData(out, context); });
    // This assignment replaces the whole list, so it has to come before anything that appends a
    // record.
    stage.records = {{"world\\Params", {}, {{0, main}, {1, data}}}};
    if (context == "ctxGlob") {
        stage.records.push_back(physWorldRecord(stage));
        stage.records.push_back(sampleStateMachineRecord(stage));
    }
    // These calls run for every context, and the name lets each one decide what to add;
    // addSampleFigureRecords, for example, adds its scene only for "ctxGlob".
    addSampleInterfaceRecords(stage, context);
    addSampleLevelRecords(stage, context);
    addSampleCarRecords(stage, context);
    addSampleWheelTraceRecords(stage, context);
    addSampleGameplayRecords(stage, context);
    addSampleBoxRecords(stage, context);
    addSampleObjectRecords(stage, context);
    addSampleFigureRecords(stage, context);
    addSampleAmbientCarRecords(stage, context);
    addSampleTrafficLightRecords(stage, context);
    addSampleGarageRecords(stage, context);
    addSampleHudRecords(stage, context);
    addSamplePedestrianRecords(stage, context);
    Formats::saveStageFiles(folder + "/bin", context, stage);
}

}  // namespace

void writeSampleContexts(const std::string& folder, bool compressed) {
    std::vector<std::string> contexts = {"interface", "garage", "ctxGlob", "ctxLevel1"};
    for (const std::string& context : sampleLevelContexts()) contexts.push_back(context);
    for (const std::string& car : sampleCarContexts()) contexts.push_back(car);
    for (const std::string& context : contexts) {
        writeStageFiles(folder, context);
        // Each kind of resource a context uses adds its entries.
        const char* const levels[] = {"ffp", "sm1", "sm2"};
        // caps serves both as the level passed to the adders and as the index into levels, so the
        // order of those names matters: 0 goes to "ffp", 1 to "sm1" and 2 to "sm2".
        for (int32_t caps = 0; caps < 3; ++caps) {
            Formats::PackWriter pack;
            // Cars are recognised by lookup, not by a fixed name, and are tested before the named
            // contexts.
            if (carOfContext(context)) {
                addSampleCarPack(pack, context, caps);
            } else if (context == "interface") {
                addSampleInterfacePack(pack, caps);
            } else if (context == "garage") {
                addSampleGaragePack(pack, caps);
            } else if (context == "ctxGlob") {
                // Techniques first, then images: what follows finds them in the cache. The
                // city's scene, with its smoke and dust, is made in this context.
                addWheelTraceTechnique(pack);
                addParticleTechniques(pack, caps);
                addHudTechniques(pack, caps);
                addWheelTraceImage(pack);
                addPuffTexture(pack);
                addParticleSystems(pack);
                addSampleBoxPack(pack, caps);
                addSampleObjectsPack(pack, caps);
                addSampleFigurePack(pack, caps);
                addSampleTrafficLightPack(pack, caps);
                addCarImages(pack);
                addSampleAmbientCarPack(pack, caps);
                addHudImages(pack);
            } else if (context == "ctxLevel1") {
                addPedestrianAnimation(pack);
            } else {
                // Whatever matched no branch above is packed as a location, so a new fixed context
                // needs its own branch.
                addLocationPack(pack, context, caps);
            }
            // With caps 1, "garage" goes to PC/sm1/garage.pak under the folder. The compressed
            // flag reaches the packs alone, not the stage files.
            pack.write(folder + "/PC/" + levels[caps] + "/" + context + ".pak", compressed);
        }
    }
}

}  // namespace Builder
