#pragma once

class GroupLayer;
class KovoLayer;
class PhysicsBody;

// Listens to the contacts of a group's physics world and lets force-field layers push the bodies
// that rest in or move through them. Only a contact that lasts from one step to the next counts.
class GroupContactListener {
public:
	// One side of a contact: the shape's sensor flag, its body and the layer the body belongs to.
	struct Shape {
		bool fSensor = false;
		PhysicsBody* fBody = nullptr;
		KovoLayer* fLayer = nullptr;
	};

	explicit GroupContactListener(GroupLayer& group);

	// The point is in physics units.
	void ContactPersisted(const Shape& first, const Shape& second, float pointX, float pointY);

private:
	GroupLayer& fGroup;
};
