#include "builder/SampleCity.h"

#include "builder/CityMesh.h"
#include "core/res/Resource.h"

namespace Builder {

void addCityMeshes(Formats::PackWriter& pack) {
    using Base::intValue;
    using Base::stringValue;
    const CityPlan& plan = CityPlan::sample();
    for (size_t d = 0; d < plan.districts.size(); ++d)
        pack.addEntry({intValue(resGeometry), stringValue(cityMeshName(plan.districts[d])),
                       stringValue(""), stringValue("im\\"), stringValue("")},
                      {Formats::agmBytes(cityDistrictMesh(plan, int32_t(d)))});
}

}  // namespace Builder
