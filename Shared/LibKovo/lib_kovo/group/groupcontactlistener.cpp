#include "lib_kovo/group/groupcontactlistener.h"

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/physicsbody.h"

namespace {

// Physics units per layer unit.
constexpr float kContactPhysicsScale = 5.0f;

} // namespace

GroupContactListener::GroupContactListener(GroupLayer& group)
    : fGroup(group)
{
}

void GroupContactListener::ContactPersisted(
    const Shape& first, const Shape& second, float pointX, float pointY)
{
	// Only a field's sensor meeting a solid shape pushes anything.
	if (first.fSensor == second.fSensor)
		return;
	const Shape& field = first.fSensor ? first : second;
	const Shape& pushed = first.fSensor ? second : first;
	if (pushed.fBody == nullptr || !fGroup.IsLayerValid(field.fLayer))
		return;
	const VD_Vector2& force = field.fLayer->PhysicsOptions().fForceVector.CurValue();
	pushed.fBody->ApplyForce(kContactPhysicsScale * force.x, kContactPhysicsScale * force.y, pointX, pointY);
}
