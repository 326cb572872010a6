#pragma once

#include "formats/EntityDataWriter.h"
#include "formats/PackWriter.h"
#include "formats/SceneRecordWriter.h"
#include "formats/StageFileWriter.h"

#include <string>

namespace Builder {

// The pedestrian's figure, the scene type "pedestrianFigure": one node per object of the
// "pedestrian" skeleton, nested as the skeleton is, each with a box for its limb, under a root
// that carries that animation. Its scene is in the global context; the animation comes with the
// level's pack.
Formats::SceneNodeDesc pedestrianFigureScene();

// The top of the figure's head over its root, the hips, while the back is upright, as it is
// seated.
float figureHeadTop();

void addSampleFigure(Formats::EntityDataDesc& data);
void addSampleFigureRecords(Formats::StageFilesDesc& stage, const std::string& context);
// The limbs' techniques, image and meshes, for the global context's pack.
void addSampleFigurePack(Formats::PackWriter& pack, int32_t capsLevel);

}  // namespace Builder
