#include "vd_platform/fbx/vdp_fbx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vdp {

namespace {

// Identifiers start well above 0, which the file reserves for the root node.
constexpr int64_t kFirstID = 1000000;
constexpr double kPi = 3.14159265358979323846;

} // namespace

// #pragma mark - Matrices and time

FbxAMatrix FbxAMatrix::operator*(const FbxAMatrix& other) const
{
	FbxAMatrix result;
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			double sum = 0;
			for (int k = 0; k < 4; k++)
				sum += m[size_t(4 * k + r)] * other.m[size_t(4 * c + k)];
			result.m[size_t(4 * c + r)] = sum;
		}
	}
	return result;
}

FbxDouble4 FbxAMatrix::Apply(const FbxDouble4& p) const
{
	FbxDouble4 out{};
	for (int r = 0; r < 4; r++) {
		out[size_t(r)] = m[size_t(r)] * p[0] + m[size_t(4 + r)] * p[1] + m[size_t(8 + r)] * p[2]
		    + m[size_t(12 + r)] * p[3];
	}
	return out;
}

FbxAMatrix FbxAMatrix::Translate(const FbxDouble3& t)
{
	FbxAMatrix result;
	result.m[12] = t[0];
	result.m[13] = t[1];
	result.m[14] = t[2];
	return result;
}

FbxAMatrix FbxAMatrix::Scale(const FbxDouble3& s)
{
	FbxAMatrix result;
	result.m[0] = s[0];
	result.m[5] = s[1];
	result.m[10] = s[2];
	return result;
}

FbxAMatrix FbxAMatrix::RotateXYZ(const FbxDouble3& degrees)
{
	auto axis = [](int a, double angle) {
		FbxAMatrix r;
		const double c = std::cos(angle * kPi / 180.0);
		const double s = std::sin(angle * kPi / 180.0);
		const int i = (a + 1) % 3;
		const int j = (a + 2) % 3;
		r.m[size_t(4 * i + i)] = c;
		r.m[size_t(4 * j + i)] = -s;
		r.m[size_t(4 * i + j)] = s;
		r.m[size_t(4 * j + j)] = c;
		return r;
	};
	return axis(2, degrees[2]) * axis(1, degrees[1]) * axis(0, degrees[0]);
}

void FbxTime::SetSecondDouble(double seconds)
{
	fTicks = static_cast<int64_t>(std::llround(seconds * double(kTicksPerSecond)));
}

double FbxTime::GetSecondDouble() const
{
	return double(fTicks) / double(kTicksPerSecond);
}

// #pragma mark - Objects

FbxObject::FbxObject(FbxScene* scene, const char* name)
    : fScene(scene)
    , fID(0)
    , fName(name != nullptr ? name : "")
{
	if (scene != nullptr) {
		fID = scene->fNextID++;
		scene->fObjects.emplace_back(this);
	}
}

FbxObject::~FbxObject() = default;

void FbxObject::AddUserProperty(const char* name, const char* value)
{
	fUserProperties.emplace_back(name != nullptr ? name : "", value != nullptr ? value : "");
}

void FbxObject::AddUserBoolProperty(const char* name, bool value)
{
	fUserBoolProperties.emplace_back(name != nullptr ? name : "", value);
}

void FbxObject::ConnectSrcObject(FbxObject* source, const char* property)
{
	if (fScene != nullptr && source != nullptr)
		fScene->Connect(source, this, property);
}

void FbxObject::Destroy()
{
	if (fScene != nullptr && fScene != this)
		fScene->_Remove(this);
}

void FbxProperty::Set(const FbxDouble3& v)
{
	for (int32_t i = 0; i < fCount && i < 3; i++)
		fValues[i] = v[size_t(i)];
}

FbxDouble3 FbxProperty::Get() const
{
	FbxDouble3 v{0, 0, 0};
	for (int32_t i = 0; i < fCount && i < 3; i++)
		v[size_t(i)] = fValues[i];
	return v;
}

FbxAnimCurveNode* FbxProperty::GetCurveNode(FbxAnimLayer* layer, bool create)
{
	FbxScene* scene = fOwner != nullptr ? fOwner->GetScene() : nullptr;
	if (scene == nullptr || layer == nullptr)
		return nullptr;
	for (FbxAnimCurveNode* node : scene->fCurveNodes) {
		if (node->fTarget == fOwner && node->fLayer == layer && node->fProperty == fName)
			return node;
	}
	if (!create)
		return nullptr;
	const char* shortName = std::strcmp(fName, "Lcl Translation") == 0 ? "T"
	    : std::strcmp(fName, "Lcl Rotation") == 0                     ? "R"
	    : std::strcmp(fName, "Lcl Scaling") == 0                      ? "S"
	                                                                  : fName;
	auto* node = new FbxAnimCurveNode(scene, shortName);
	node->fTarget = fOwner;
	node->fProperty = fName;
	node->fLayer = layer;
	static constexpr const char* kAxes[] = {"X", "Y", "Z"};
	for (int32_t i = 0; i < fCount; i++) {
		FbxAnimCurveNode::Channel channel;
		channel.name = fCount == 1 ? fName : kAxes[i];
		channel.defaultValue = fValues[i];
		node->fChannels.push_back(channel);
	}
	scene->fCurveNodes.push_back(node);
	scene->Connect(node, layer, nullptr);
	scene->Connect(node, fOwner, fName);
	return node;
}

FbxAnimCurve* FbxProperty::GetCurve(FbxAnimLayer* layer, const char* component, bool create)
{
	FbxAnimCurveNode* node = GetCurveNode(layer, create);
	if (node == nullptr)
		return nullptr;
	for (auto& channel : node->fChannels) {
		const bool match = component == nullptr ? node->fChannels.size() == 1
		                                        : channel.name == component;
		if (!match)
			continue;
		if (channel.curve == nullptr && create) {
			channel.curve = FbxAnimCurve::Create(node->GetScene(), "");
			node->GetScene()->Connect(channel.curve, node, ("d|" + channel.name).c_str());
		}
		return channel.curve;
	}
	return nullptr;
}

// #pragma mark - Nodes

FbxNode* FbxNode::Create(FbxScene* scene, const char* name)
{
	return scene != nullptr ? new FbxNode(scene, name) : nullptr;
}

const char* FbxNode::FileSubClass() const
{
	if (fAttribute == nullptr)
		return "Null";
	return fAttribute->FileSubClass();
}

bool FbxNode::AddChild(FbxNode* child)
{
	if (child == nullptr || child == this)
		return false;
	for (const FbxNode* up = this; up != nullptr; up = up->fParent) {
		if (up == child)
			return false;
	}
	if (child->fParent != nullptr) {
		auto& siblings = child->fParent->fChildren;
		siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
	}
	child->fParent = this;
	fChildren.push_back(child);
	return true;
}

int32_t FbxNode::AddMaterial(FbxSurfaceMaterial* material)
{
	if (material == nullptr)
		return -1;
	fMaterials.push_back(material);
	return static_cast<int32_t>(fMaterials.size()) - 1;
}

FbxAMatrix FbxNode::EvaluateLocalTransform() const
{
	const FbxDouble3 negRp{-fRotationPivot[0], -fRotationPivot[1], -fRotationPivot[2]};
	const FbxDouble3 negSp{-fScalingPivot[0], -fScalingPivot[1], -fScalingPivot[2]};
	return FbxAMatrix::Translate(fTranslation) * FbxAMatrix::Translate(fRotationPivot)
	    * FbxAMatrix::RotateXYZ(fRotation) * FbxAMatrix::Translate(negRp)
	    * FbxAMatrix::Translate(fScalingPivot) * FbxAMatrix::Scale(fScaling)
	    * FbxAMatrix::Translate(negSp);
}

FbxAMatrix FbxNode::EvaluateGlobalTransform(FbxTime) const
{
	FbxAMatrix global = EvaluateLocalTransform();
	for (const FbxNode* up = fParent; up != nullptr; up = up->fParent)
		global = up->EvaluateLocalTransform() * global;
	return global;
}

// #pragma mark - Meshes and materials

FbxSkeleton* FbxSkeleton::Create(FbxScene* scene, const char* name)
{
	return scene != nullptr ? new FbxSkeleton(scene, name) : nullptr;
}

FbxCamera* FbxCamera::Create(FbxScene* scene, const char* name)
{
	return scene != nullptr ? new FbxCamera(scene, name) : nullptr;
}

const char* FbxSkeleton::FileSubClass() const
{
	switch (fType) {
	case eLimb:
		return "Limb";
	case eLimbNode:
		return "LimbNode";
	case eEffector:
		return "Effector";
	default:
		return "Root";
	}
}

FbxMesh* FbxMesh::Create(FbxScene* scene, const char* name)
{
	return scene != nullptr ? new FbxMesh(scene, name) : nullptr;
}

void FbxMesh::InitControlPoints(int32_t count)
{
	fPoints.assign(size_t(std::max(count, 0)), FbxDouble4{0, 0, 0, 1});
}

FbxLayerElementUV* FbxMesh::CreateElementUV(const char* name)
{
	if (fUV == nullptr)
		fUV = std::make_unique<FbxLayerElementUV>(name != nullptr ? name : "");
	return fUV.get();
}

FbxLayerElementMaterial* FbxMesh::CreateElementMaterial()
{
	if (fMaterial == nullptr)
		fMaterial = std::make_unique<FbxLayerElementMaterial>();
	return fMaterial.get();
}

int32_t FbxMesh::AddDeformer(FbxDeformer* deformer)
{
	if (deformer == nullptr)
		return -1;
	fDeformers.push_back(deformer);
	GetScene()->Connect(deformer, this, nullptr);
	return static_cast<int32_t>(fDeformers.size()) - 1;
}

void FbxMesh::RemoveDeformer(FbxDeformer* deformer)
{
	fDeformers.erase(std::remove(fDeformers.begin(), fDeformers.end(), deformer), fDeformers.end());
}

FbxSurfaceLambert* FbxSurfaceLambert::Create(FbxScene* scene, const char* name)
{
	return scene != nullptr ? new FbxSurfaceLambert(scene, name) : nullptr;
}

FbxFileTexture* FbxFileTexture::Create(FbxScene* scene, const char* name)
{
	return scene != nullptr ? new FbxFileTexture(scene, name) : nullptr;
}

// #pragma mark - Skins and poses

FbxCluster* FbxCluster::Create(FbxScene* scene, const char* name)
{
	return scene != nullptr ? new FbxCluster(scene, name) : nullptr;
}

void FbxCluster::AddControlPointIndex(int32_t index, double weight)
{
	fIndices.push_back(index);
	fWeights.push_back(weight);
}

FbxSkin* FbxSkin::Create(FbxScene* scene, const char* name)
{
	return scene != nullptr ? new FbxSkin(scene, name) : nullptr;
}

bool FbxSkin::AddCluster(FbxCluster* cluster)
{
	if (cluster == nullptr)
		return false;
	fClusters.push_back(cluster);
	GetScene()->Connect(cluster, this, nullptr);
	return true;
}

FbxPose* FbxPose::Create(FbxScene* scene, const char* name)
{
	return scene != nullptr ? new FbxPose(scene, name) : nullptr;
}

int32_t FbxPose::Add(FbxNode* node, const FbxAMatrix& matrix, bool)
{
	for (const auto& entry : fEntries) {
		if (entry.first == node)
			return -1;
	}
	fEntries.emplace_back(node, matrix);
	return static_cast<int32_t>(fEntries.size()) - 1;
}

// #pragma mark - Animation

FbxAnimStack* FbxAnimStack::Create(FbxScene* scene, const char* name)
{
	return scene != nullptr ? new FbxAnimStack(scene, name) : nullptr;
}

void FbxAnimStack::AddMember(FbxAnimLayer* layer)
{
	if (layer == nullptr)
		return;
	fLayers.push_back(layer);
	GetScene()->Connect(layer, this, nullptr);
}

FbxAnimLayer* FbxAnimLayer::Create(FbxScene* scene, const char* name)
{
	return scene != nullptr ? new FbxAnimLayer(scene, name) : nullptr;
}

FbxAnimCurve* FbxAnimCurve::Create(FbxScene* scene, const char* name)
{
	return scene != nullptr ? new FbxAnimCurve(scene, name) : nullptr;
}

int32_t FbxAnimCurve::KeyAdd(FbxTime time)
{
	auto at = std::lower_bound(fKeys.begin(), fKeys.end(), time.Get(),
	    [](const Key& key, int64_t t) { return key.time.Get() < t; });
	if (at != fKeys.end() && at->time.Get() == time.Get())
		return static_cast<int32_t>(at - fKeys.begin());
	Key key;
	key.time = time;
	at = fKeys.insert(at, key);
	return static_cast<int32_t>(at - fKeys.begin());
}

void FbxAnimCurve::KeySetValue(int32_t index, float value)
{
	if (index >= 0 && index < KeyGetCount())
		fKeys[size_t(index)].value = value;
}

void FbxAnimCurve::KeySetInterpolation(int32_t index, EInterpolationType type)
{
	if (index >= 0 && index < KeyGetCount())
		fKeys[size_t(index)].interpolation = type;
}

void FbxAnimCurve::KeySetConstantMode(int32_t index, EConstantMode mode)
{
	if (index >= 0 && index < KeyGetCount())
		fKeys[size_t(index)].constantMode = mode;
}

void FbxAnimCurve::KeySetTangentMode(int32_t index, ETangentMode mode)
{
	if (index >= 0 && index < KeyGetCount())
		fKeys[size_t(index)].tangentMode = mode;
}

// #pragma mark - Scene

FbxScene::FbxScene(FbxManager* manager, const char* name)
    : FbxObject(nullptr, name)
    , fManager(manager)
    , fNextID(kFirstID)
{
	_SetScene(this);
	fRoot = new FbxNode(this, "RootNode");
	fRoot->_SetID(0);
}

FbxScene* FbxScene::Create(FbxManager* manager, const char* name)
{
	return manager != nullptr ? manager->AddScene(name) : nullptr;
}

bool FbxScene::AddPose(FbxPose* pose)
{
	if (pose == nullptr || std::find(fPoses.begin(), fPoses.end(), pose) != fPoses.end())
		return false;
	fPoses.push_back(pose);
	return true;
}

FbxObject* FbxScene::FindByID(int64_t id) const
{
	for (const auto& object : fObjects) {
		if (object->UniqueID() == id)
			return object.get();
	}
	return nullptr;
}

void FbxScene::Connect(FbxObject* source, FbxObject* destination, const char* property)
{
	if (source == nullptr || destination == nullptr)
		return;
	const std::string name = property != nullptr ? property : "";
	for (const auto& c : fConnections) {
		if (c.source == source && c.destination == destination && c.property == name)
			return;
	}
	fConnections.push_back({source, destination, name});
}

void FbxScene::Disconnect(FbxObject* source, FbxObject* destination)
{
	fConnections.erase(std::remove_if(fConnections.begin(), fConnections.end(),
	                       [&](const FbxConnection& c) {
		                       return c.source == source && c.destination == destination;
	                       }),
	    fConnections.end());
}

void FbxScene::_Remove(FbxObject* object)
{
	if (object == fRoot)
		return;
	fConnections.erase(std::remove_if(fConnections.begin(), fConnections.end(),
	                       [&](const FbxConnection& c) {
		                       return c.source == object || c.destination == object;
	                       }),
	    fConnections.end());
	fPoses.erase(std::remove(fPoses.begin(), fPoses.end(), object), fPoses.end());
	fCurveNodes.erase(
	    std::remove(fCurveNodes.begin(), fCurveNodes.end(), object), fCurveNodes.end());
	for (const auto& other : fObjects) {
		if (auto* mesh = dynamic_cast<FbxMesh*>(other.get()))
			mesh->RemoveDeformer(dynamic_cast<FbxDeformer*>(object));
	}
	auto at = std::find_if(fObjects.begin(), fObjects.end(),
	    [&](const std::unique_ptr<FbxObject>& o) { return o.get() == object; });
	if (at != fObjects.end())
		fObjects.erase(at);
}

std::unique_ptr<FbxManager> FbxManager::Create()
{
	return std::unique_ptr<FbxManager>(new FbxManager());
}

FbxManager::~FbxManager() = default;

FbxScene* FbxManager::AddScene(const char* name)
{
	fScenes.emplace_back(new FbxScene(this, name));
	return fScenes.back().get();
}

const char* FbxManager::GetVersion()
{
	return "7.4.0 (Kovo FBX ASCII writer)";
}

void FbxManager::GetFileFormatVersion(int32_t& major, int32_t& minor, int32_t& revision)
{
	major = 7;
	minor = 4;
	revision = 0;
}

} // namespace vdp
