// The HUD's minimap: the city picture turned with the car, the police, the places, the goals and
// the pending order's map points; and the police attention.
#include "car/CarHUD.h"

#include "car/Car.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "render/RTech.h"

namespace {

constexpr size_t mapImage = 3, placeImage = 5, markerImage = 6, policeImage = 7, crossImage = 8;

// No entity manager, no such entity, or one that is not an IHudAgentSource gives an empty list,
// and the map is then drawn without police.
std::vector<HudAgent> trafficAgents() {
    EntityMng* entities = EntityMng::instance();
    const Base::RCRef<Entity> bubble =
        entities ? HEntity::entityOf(entities->find(Base::Name("glob\\bubble"))) : nullptr;
    const auto* source = dynamic_cast<const IHudAgentSource*>(bubble.get());
    return source ? source->hudAgents() : std::vector<HudAgent>{};
}

Vector3 positionOf(const CarHUD::MapPlace& place) {
    return {place.x, place.y, place.z};
}

}  // namespace

void CarHUD::drawMinimap(const Frame& frame, Car& car) {
    const bool drawn = frame.bigMap || frame.dashboard;
    // The blend belongs to the current map mode and must be set before the picture is drawn with
    // this technique.
    if (Tech* technique = mapTech.get()) technique->setFloat("blend", frame.mode.blend);
    if (drawn) drawScreenQuad(mapTech.get(), images[mapImage].get(), frame.view.picture());
    // The overlay's GPS part gives way while the big map is held open and returns on the first
    // pass after the key is let go.
    if (GUI::BaseComponent* gps = frame.game && frame.game->windows.overlay
                                      ? frame.game->windows.overlay->findChild("GPS")
                                      : nullptr)
        gps->setVisible(!frame.bigMap);
    if (drawn)
        drawScreenQuad(crossTech.get(), images[crossImage].get(),
                       crossQuad(frame.view, frame.bigMap));

    drawPolice(frame, car.getTransform().translation, hudRoadSpeed(car));
    if (frame.dashboard) drawPlaces(frame);

    const std::vector<std::array<int32_t, 2>>& points = GameProcess::instance().mapPoints;
    // The order's points need the big map but not the dashboard, the reverse of drawPlaces above.
    // A place index outside the list is skipped.
    if (frame.bigMap && !places.empty() && !points.empty())
        for (const auto& [place, marker] : points)
            if (place >= 0 && size_t(place) < places.size())
                drawMarker(frame, positionOf(places[size_t(place)]),
                           GameProcess::instance().mapPointBlink, places[size_t(place)].name,
                           true);
}

void CarHUD::drawPolice(const Frame& frame, const Vector3& carPosition, float roadSpeed) {
    const std::vector<HudAgent> agents = trafficAgents();
    // The attention is computed before the dashboard test, so it stays current in states that draw
    // no police. The leading :: is needed because the member of the same name hides the free
    // function.
    policeAttention = ::policeAttention(agents, carPosition, roadSpeed);
    if (!frame.dashboard) return;
    for (const HudAgent& agent : agents) {
        if (!agent.special) continue;
        // Agents come in world space, while the map view works in map space, whose z is negated: a
        // world z of 5 becomes -5.
        const Vector2 pixel = frame.view.project(toMapSpace(agent.position));
        // Police cars off the map are dropped, not held at its edge as goals are.
        if (frame.view.inside(pixel))
            drawScreenQuad(pointTech.get(), images[policeImage].get(),
                           centredQuad(pixel, 20 * frame.scale, frame.uv));
    }
}

// With no goals, each place inside the map gets a small dot and its name; once there are goals,
// only their places are drawn, as blinking markers.
void CarHUD::drawPlaces(const Frame& frame) {
    if (goals.empty() || places.empty()) {
        for (const MapPlace& place : places) {
            const Vector2 pixel = frame.view.project(positionOf(place));
            if (!frame.view.inside(pixel)) continue;
            drawScreenQuad(pointTech.get(), images[placeImage].get(),
                           centredQuad(pixel, 5 * frame.scale, frame.uv));
            drawLabel(frame, 16, place.name, pixel.x + 2 * frame.scale, pixel.y - 10);
        }
        return;
    }
    // A single goal keeps its name at the map's edge. With several, the names of clamped markers
    // are left out.
    for (const Goal& goal : goals)
        if (goal.place >= 0 && size_t(goal.place) < places.size())
            drawMarker(frame, positionOf(places[size_t(goal.place)]),
                       GameProcess::instance().goalBlink, places[size_t(goal.place)].name,
                       goals.size() == 1);
}

// The caller owns the phase, which carries the blink from frame to frame. The pulse sets marker
// size, clamping margin and text height together: a pulse of 10 at scale 2 gives q = 20, so the
// label starts 20 pixels right of the centre with a height of 32.
void CarHUD::drawMarker(const Frame& frame, const Vector3& mapPoint, float& phase,
                        const std::u16string& label, bool labelWhenClamped) {
    const float pulse = advanceMarkerBlink(phase, frame.dt);
    const float q = pulse * frame.scale;
    const Vector2 projected = frame.view.project(mapPoint);
    const Vector2 pixel = frame.view.clamp(projected, q);
    drawScreenQuad(goalTech.get(), images[markerImage].get(), centredQuad(pixel, q, frame.uv));
    // Exact comparison is enough here, since it only asks whether clamp handed back the projected
    // point unchanged.
    if (labelWhenClamped || (pixel.x == projected.x && pixel.y == projected.y))
        drawLabel(frame, pulse + 22, label, pixel.x + q, pixel.y - 10);
}
