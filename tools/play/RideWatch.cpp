/*
 * Classifies what the player's car body hits and records how the car passes stop lines. The
 * contact half works by events: once listening, the physics calls back for each touch, which is
 * sorted into a kind, counted if it is new and reported. The crossing half is polled after each
 * frame: it notes the game's red-light captions and fines, then tests the car's last move against
 * the stop lines. Both take their times from the play's clock, so calls and crossings can be
 * matched by time.
 */
#include "tools/play/RideWatch.h"

#include "car/Car.h"
#include "car/CarModel.h"
#include "game/DrivingRules.h"
#include "game/Game.h"
#include "game/WindowFill.h"
#include "physics/GeomContact.h"
#include "physics/GeomShape.h"
#include "physics/PhysEvents.h"
#include "tools/play/ScriptedPlay.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/AIBubble.h"
#include "traffic/PDDCore.h"
#include "traffic/Structure.h"

#include <cmath>
#include <string_view>
#include <tuple>

namespace {

// Whether the body is a driven or crashed traffic car's.
bool isTrafficCar(const PhysBody* body) {
    const AIBubble* traffic = AIBubble::instance();
    if (!traffic) return false;
    // Cars are matched by the address of their body, not by any property of it.
    for (const AIAmbientCar* ambient : traffic->agents.activeCars)
        if (&ambient->body == body) return true;
    return false;
}

// Whether the open segments pq and ab cross.
bool segmentsCross(const Vector2& p, const Vector2& q, const Vector2& a, const Vector2& b) {
    // The sign tells on which side of the line from-to the point lies. For p (0,-1), q (0,1), a
    // (-1,0) and b (1,0), a gives 2 and b gives -2, so pq parts them, and ab parts p and q
    // likewise. A point exactly on the other line gives 0, which is no crossing.
    const auto side = [](const Vector2& from, const Vector2& to, const Vector2& point) {
        const Vector2 u = to - from, v = point - from;
        return u.x * v.y - u.y * v.x;
    };
    return side(p, q, a) * side(p, q, b) < 0 && side(a, b, p) * side(a, b, q) < 0;
}

const char* phaseStateName(int32_t state) {
    // Indexed by the state's value, so the order matters.
    static const char* const names[] = {"red", "red+yellow", "green", "green ending", "yellow"};
    return state >= 0 && state < 5 ? names[state] : "?";
}

// The state of the light that guards the stop line, by name, and whether the rules count it as
// red (its controller is in another phase than the line's).
std::pair<std::string, bool> lightAt(const std::map<int32_t, Traffic::SemaphorHost>& controllers,
                                     const std::string& line) {
    // The first controller holding the line decides, and the phase stored with the line is the one
    // it belongs to. A line of phase 2 under a controller now in phase 0 counts as red, whatever
    // the state's name.
    for (const auto& [id, controller] : controllers) {
        const auto guarded = controller.stopLines.find(line);
        if (guarded != controller.stopLines.end())
            return {phaseStateName(controller.PhaseState(guarded->second)),
                    guarded->second != controller.currentPhase};
    }
    return {"none", false};
}

}  // namespace

const char* BodyContacts::nameOf(Kind kind) {
    // In the order of Kind; kinds itself has no name and must not be passed.
    static const char* const names[] = {"wall", "kerb", "ground", "prop", "traffic"};
    return names[kind];
}

void BodyContacts::listen(Car& car) {
    // Kept for telling the car's shape from the other one and for unhooking later, so stop before
    // listening to another car.
    car_ = &car;
    car.model->chassis.body.addListener(EventPhysCollideContact::staticClassInfo(),
                                        Base::EventHandler::of<&BodyContacts::onTouch>(this));
}

void BodyContacts::stop() {
    // The car must still exist here, as its body is reached through the pointer.
    if (car_)
        car_->model->chassis.body.removeListener(
            EventPhysCollideContact::staticClassInfo(),
            Base::EventHandler::of<&BodyContacts::onTouch>(this));
    car_ = nullptr;
}

void BodyContacts::onTouch(Base::RCRef<Base::Event>& event) {
    const auto& touch = static_cast<const EventPhysCollideContact&>(*event);
    const PhysBody* own = &car_->model->chassis.body;
    // The car's shape can be either of the pair, and the other's material is on the matching side
    // of the contact.
    const bool otherSecond = touch.firstShape->body == own;
    const GeomShape* other = otherSecond ? touch.secondShape : touch.firstShape;
    Contact contact{prop, "loose prop"};
    if (other->body) {
        if (isTrafficCar(other->body)) contact = {traffic, "traffic car"};
    } else {
        const Base::Name& name = otherSecond ? touch.contact->materialB : touch.contact->materialA;
        // A string cannot be built from a null pointer, so a nameless material becomes empty.
        contact.what = name.c_str() ? name.c_str() : "";
        const std::string_view material(contact.what);
        // The order of tests decides: a kerb's flat top, with a normal of 0.9 upwards, is ground
        // before its name is looked at for a kerb.
        if (other->getType() != GeomTypeBSP)
            contact.kind = prop;
        else if (std::fabs(touch.contact->normal.y) > 0.7f ||
                 material.find("road") != std::string_view::npos)
            contact.kind = ground;
        else if (material.find("kerb") != std::string_view::npos)
            contact.kind = kerb;
        else if (material.find("prop") != std::string_view::npos)
            contact.kind = prop;
        else
            contact.kind = wall;
    }
    std::optional<double>& last = lastTouch_[contact.kind];
    const double now = play_.playedSeconds;
    const bool isNew = !last || now - *last >= apart;
    // Renewed by repeated touches too, so a long scrape stays one contact: touches at 1.0, 1.3 and
    // 1.7 s count once, and one at 2.3 s is new.
    last = now;
    if (!isNew) return;
    ++counts[contact.kind];
    if (onContact) onContact(contact);
}

void CrossingWatch::afterFrame(const ScriptedPlay& play) {
    Game& game = play.game();
    // The caption was put up in this frame when its timer stands full.
    if (game.violationMessageTimer == DrivingRules::violationMessageTime &&
        WindowFill::text(game.windows.overlay, "pdd") == u"проезд на красный свет") {
        captions.push_back(play.playedSeconds);
        if (onCaption) onCaption(play.playedSeconds);
    }
    // The window's text is the red light's fine, or its lack of money naming the fine.
    static const std::u16string_view redLightFine =
        DrivingRules::fineFor(DrivingRules::redLightViolation)->text;
    const bool fineUp = play.state() == TrafficFine;
    // The window stays up over many frames; only the frame in which it appears can add a fine.
    if (fineUp && !fineUp_ &&
        WindowFill::text(game.windows.fineWindow, "result").find(redLightFine) !=
            std::u16string::npos) {
        fines.push_back(play.playedSeconds);
        if (onFine) onFine(play.playedSeconds);
    }
    fineUp_ = fineUp;
    // Looking at the latest call is enough, as this runs each frame and a mark once set on a
    // crossing stays.
    const auto calledNear = [&](const std::vector<double>& calls, double time) {
        return !calls.empty() && std::fabs(calls.back() - time) <= CrossingWatch::near;
    };
    for (Crossing& crossing : crossings) {
        crossing.captioned = crossing.captioned || calledNear(captions, crossing.time);
        crossing.fined = crossing.fined || calledNear(fines, crossing.time);
    }

    Car* car = play.car();
    if (!car) {
        // Forgotten so that the next car's first position is not joined to this one's last.
        last_.reset();
        return;
    }
    const Vector3 at = car->getTransform().translation;
    const Vector3 forward = car->getTransform().matrix.row(2);
    const Vector2 place{at.x, at.z};
    const std::optional<Vector2> from = last_;
    last_ = place;
    const std::map<int32_t, Traffic::SemaphorHost>* controllers =
        PDDCore::core().lightControllers();
    if (!controllers) return;
    const PDDCore::Agent* agent = PDDCore::core().player.Get();
    for (const PDDCore::LineSegment& segment : PDDCore::core().scene.segments) {
        if (segment.type != PDDCore::LineType::stop) continue;
        if (agent && PDDCore::AgentTouchesLine(*agent, segment)) {
            // The first touch's light is kept while the touch lasts, even if the light changes
            // meanwhile.
            if (!touched_.count(segment.lineName))
                touched_[segment.lineName] = lightAt(*controllers, segment.lineName);
        } else if (!from || !segmentsCross(*from, place, segment.a, segment.b)) {
            touched_.erase(segment.lineName);
        }
        // Backing over a line is no crossing of it.
        if (!from || !segmentsCross(*from, place, segment.a, segment.b) ||
            (place - *from).dot({forward.x, forward.z}) <= 0)
            continue;
        Crossing crossing;
        crossing.time = play.playedSeconds;
        crossing.line = segment.lineName;
        // Metres moved over the frame's seconds: 0.25 m in 0.02 s is 12.5 m/s, or 45 km/h.
        crossing.speed = (place - *from).length() / play.lastFrameSeconds() * 3.6f;
        std::tie(crossing.light, crossing.red) = lightAt(*controllers, segment.lineName);
        // A line passed without a recorded touch takes the light at the crossing for both.
        const auto touched = touched_.find(segment.lineName);
        std::tie(crossing.lightAtTouch, crossing.redAtTouch) =
            touched != touched_.end() ? touched->second : lightAt(*controllers, segment.lineName);
        // Covers calls made up to this frame; later ones are marked by the loop above in the
        // stored crossing, after the listener has been told.
        crossing.captioned = calledNear(captions, crossing.time);
        crossing.fined = calledNear(fines, crossing.time);
        crossings.push_back(crossing);
        if (onCrossing) onCrossing(crossing);
    }
}
