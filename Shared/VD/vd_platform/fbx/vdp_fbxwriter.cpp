// FBX 7.4 ASCII: a header, global settings, object type counts, the objects with their
// properties, the connections between them and one take. Names are written as
// "Class::name"; every connection is "OO" (object into object) or "OP" (into a property).

#include "vd_platform/fbx/vdp_fbx.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vd_platform/fs/vdp_files.h"

namespace vdp {

namespace {

std::string Number(double value)
{
	if (!std::isfinite(value))
		value = 0;
	char text[64];
	std::snprintf(text, sizeof(text), "%.9g", value);
	return text;
}

// Double quotes and line ends cannot stand inside a quoted text of the format.
std::string Quoted(const std::string& text)
{
	std::string out = "\"";
	for (char c : text) {
		if (c == '"')
			out += "&quot;";
		else if (c == '\n' || c == '\r')
			out += ' ';
		else
			out += c;
	}
	return out + "\"";
}

std::string Base64(const std::vector<uint8_t>& bytes)
{
	static constexpr char kDigits[]
	    = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string out;
	out.reserve((bytes.size() + 2) / 3 * 4);
	for (size_t i = 0; i < bytes.size(); i += 3) {
		const size_t left = bytes.size() - i;
		const uint32_t group = uint32_t(bytes[i]) << 16
		    | (left > 1 ? uint32_t(bytes[i + 1]) << 8 : 0) | (left > 2 ? uint32_t(bytes[i + 2]) : 0);
		out += kDigits[(group >> 18) & 63];
		out += kDigits[(group >> 12) & 63];
		out += left > 1 ? kDigits[(group >> 6) & 63] : '=';
		out += left > 2 ? kDigits[group & 63] : '=';
	}
	return out;
}

class Writer {
public:
	explicit Writer(const FbxScene& scene) : fScene(scene) {}

	std::string Run()
	{
		_Header();
		_GlobalSettings();
		_Definitions();
		_Objects();
		_Connections();
		_Takes();
		return fOut;
	}

private:
	void _Line(const std::string& text)
	{
		fOut.append(size_t(fIndent), '\t');
		fOut += text;
		fOut += '\n';
	}
	void _Open(const std::string& text)
	{
		_Line(text + " {");
		fIndent++;
	}
	void _Close()
	{
		fIndent--;
		_Line("}");
	}
	void _P(const char* name, const char* type, const char* label, const char* flags,
	    const std::string& values)
	{
		std::string line = std::string("P: \"") + name + "\", \"" + type + "\", \"" + label
		    + "\", \"" + flags + "\"";
		if (!values.empty())
			line += "," + values;
		_Line(line);
	}
	void _P3(const char* name, const char* type, const char* label, const char* flags,
	    const FbxDouble3& v)
	{
		_P(name, type, label, flags, Number(v[0]) + "," + Number(v[1]) + "," + Number(v[2]));
	}
	template <class T> void _Array(const char* name, const std::vector<T>& values)
	{
		_Open(std::string(name) + ": *" + std::to_string(values.size()));
		std::string line = "a: ";
		for (size_t i = 0; i < values.size(); i++) {
			if (i > 0)
				line += ',';
			if constexpr (std::is_floating_point_v<T>)
				line += Number(double(values[i]));
			else
				line += std::to_string(values[i]);
		}
		_Line(line);
		_Close();
	}
	void _Matrix(const char* name, const FbxAMatrix& matrix)
	{
		_Array(name, std::vector<double>(matrix.m.begin(), matrix.m.end()));
	}
	static std::string _Head(const FbxObject& object, const char* prefix)
	{
		return std::string(object.FileClass()) + ": " + std::to_string(object.UniqueID()) + ", "
		    + Quoted(std::string(prefix) + "::" + object.GetName()) + ", "
		    + Quoted(object.FileSubClass());
	}
	void _UserProperties(const FbxObject& object)
	{
		for (const auto& [name, value] : object.UserProperties())
			_P(name.c_str(), "KString", "", "U", Quoted(value));
		for (const auto& [name, value] : object.UserBoolProperties())
			_P(name.c_str(), "bool", "", "U", value ? "1" : "0");
	}

	void _Header()
	{
		_Line("; FBX 7.4.0 project file");
		_Line("; ----------------------------------------------------");
		_Line("");
		_Open("FBXHeaderExtension: ");
		_Line("FBXHeaderVersion: 1003");
		_Line("FBXVersion: 7400");
		_Line("Creator: \"Kovo\"");
		_SceneInfo();
		_Close();
		_Line("Creator: \"Kovo\"");
	}

	void _SceneInfo()
	{
		const FbxDocumentInfo& info = fScene.GetDocumentInfo();
		_Open("SceneInfo: \"GlobalInfo::SceneInfo\", \"UserData\"");
		_Line("Type: \"UserData\"");
		_Line("Version: 100");
		_Open("MetaData: ");
		_Line("Version: 100");
		_Line("Title: " + Quoted(info.title));
		_Line("Subject: " + Quoted(info.subject));
		_Line("Author: " + Quoted(info.author));
		_Line("Keywords: " + Quoted(info.keywords));
		_Line("Revision: " + Quoted(info.revision));
		_Line("Comment: " + Quoted(info.comment));
		_Close();
		_Close();
	}

	void _GlobalSettings()
	{
		_Open("GlobalSettings: ");
		_Line("Version: 1000");
		_Open("Properties70: ");
		_P("UpAxis", "int", "Integer", "", "1");
		_P("UpAxisSign", "int", "Integer", "", "1");
		_P("FrontAxis", "int", "Integer", "", "2");
		_P("FrontAxisSign", "int", "Integer", "", "1");
		_P("CoordAxis", "int", "Integer", "", "0");
		_P("CoordAxisSign", "int", "Integer", "", "1");
		_P("UnitScaleFactor", "double", "Number", "", "1");
		_P("TimeMode", "enum", "", "", "14");
		_P("CustomFrameRate", "double", "Number", "", Number(fScene.FrameRate()));
		const FbxDouble4& ambient = fScene.GetAmbientColor();
		_P("AmbientColor", "ColorRGB", "Color", "",
		    Number(ambient[0]) + "," + Number(ambient[1]) + "," + Number(ambient[2]));
		_P("DefaultCamera", "KString", "", "", Quoted(fScene.GetDefaultCamera()));
		_Close();
		_Close();
	}

	void _Definitions()
	{
		std::map<std::string, int> counts;
		for (const auto& object : fScene.Objects()) {
			if (object.get() != fScene.GetRootNode())
				counts[object->FileClass()]++;
		}
		int total = 0;
		for (const auto& entry : counts)
			total += entry.second;
		_Open("Definitions: ");
		_Line("Version: 100");
		_Line("Count: " + std::to_string(total));
		for (const auto& [type, count] : counts) {
			_Open("ObjectType: " + Quoted(type));
			_Line("Count: " + std::to_string(count));
			_Close();
		}
		_Close();
	}

	void _Objects()
	{
		_Open("Objects: ");
		for (const auto& object : fScene.Objects()) {
			if (object.get() == fScene.GetRootNode())
				continue;
			if (auto* node = dynamic_cast<const FbxNode*>(object.get()))
				_Node(*node);
			else if (auto* mesh = dynamic_cast<const FbxMesh*>(object.get()))
				_Mesh(*mesh);
			else if (auto* camera = dynamic_cast<FbxCamera*>(object.get()))
				_Camera(*camera);
			else if (auto* skeleton = dynamic_cast<const FbxSkeleton*>(object.get()))
				_Skeleton(*skeleton);
			else if (auto* lambert = dynamic_cast<FbxSurfaceLambert*>(object.get()))
				_Lambert(*lambert);
			else if (auto* texture = dynamic_cast<const FbxFileTexture*>(object.get()))
				_Texture(*texture);
			else if (auto* video = dynamic_cast<const FbxVideo*>(object.get()))
				_Video(*video);
			else if (auto* skin = dynamic_cast<const FbxSkin*>(object.get()))
				_Skin(*skin);
			else if (auto* cluster = dynamic_cast<const FbxCluster*>(object.get()))
				_Cluster(*cluster);
			else if (auto* pose = dynamic_cast<const FbxPose*>(object.get()))
				_Pose(*pose);
			else if (auto* stack = dynamic_cast<const FbxAnimStack*>(object.get()))
				_Stack(*stack);
			else if (auto* layer = dynamic_cast<const FbxAnimLayer*>(object.get()))
				_Plain(*layer, "AnimLayer");
			else if (auto* curveNode = dynamic_cast<const FbxAnimCurveNode*>(object.get()))
				_CurveNode(*curveNode);
			else if (auto* curve = dynamic_cast<const FbxAnimCurve*>(object.get()))
				_Curve(*curve);
		}
		_Close();
	}

	void _Node(const FbxNode& node)
	{
		_Open(_Head(node, "Model"));
		_Line("Version: 232");
		_Open("Properties70: ");
		_P3("RotationPivot", "Vector3D", "Vector", "", node.GetRotationPivot());
		_P3("ScalingPivot", "Vector3D", "Vector", "", node.GetScalingPivot());
		auto& mutableNode = const_cast<FbxNode&>(node);
		_P3("Lcl Translation", "Lcl Translation", "", "A", mutableNode.LclTranslation().Get());
		_P3("Lcl Rotation", "Lcl Rotation", "", "A", mutableNode.LclRotation().Get());
		_P3("Lcl Scaling", "Lcl Scaling", "", "A", mutableNode.LclScaling().Get());
		_P("Visibility", "Visibility", "", "A", Number(mutableNode.Visibility().Component(0)));
		_UserProperties(node);
		_Close();
		_Line("Shading: " + std::string(node.GetShadingMode() == FbxNode::eHardShading ? "Y" : "T"));
		_Line("Culling: \"CullingOff\"");
		_Close();
	}

	void _Skeleton(const FbxSkeleton& skeleton)
	{
		_Open(_Head(skeleton, "NodeAttribute"));
		_Open("Properties70: ");
		if (skeleton.HasLimbNodeColor())
			_P3("Color", "ColorRGB", "Color", "", skeleton.GetLimbNodeColor());
		_UserProperties(skeleton);
		_Close();
		_Line("TypeFlags: \"Skeleton\"");
		_Close();
	}

	void _Camera(FbxCamera& camera)
	{
		_Open(_Head(camera, "NodeAttribute"));
		_Open("Properties70: ");
		_P("FieldOfView", "FieldOfView", "", "A", Number(camera.FieldOfView().Component(0)));
		_P("ApertureMode", "enum", "", "", std::to_string(camera.GetApertureMode()));
		_P("CameraFormat", "enum", "", "", std::to_string(camera.GetFormat()));
		_P("AspectRatioMode", "enum", "", "", std::to_string(camera.GetAspectRatioMode()));
		_P("AspectWidth", "double", "Number", "", Number(camera.GetAspectWidth()));
		_P("AspectHeight", "double", "Number", "", Number(camera.GetAspectHeight()));
		_UserProperties(camera);
		_Close();
		_Line("TypeFlags: \"Camera\"");
		_Line("GeometryVersion: 124");
		_Close();
	}

	void _Mesh(const FbxMesh& mesh)
	{
		_Open(_Head(mesh, "Geometry"));
		_UserPropertiesBlock(mesh);
		std::vector<double> vertices;
		// The format keeps three coordinates; the fourth is not stored.
		for (const auto& p : mesh.ControlPoints()) {
			vertices.push_back(p[0]);
			vertices.push_back(p[1]);
			vertices.push_back(p[2]);
		}
		_Array("Vertices", vertices);
		std::vector<int32_t> indices;
		for (const auto& t : mesh.Triangles()) {
			indices.push_back(t[0]);
			indices.push_back(t[1]);
			indices.push_back(-t[2] - 1);
		}
		_Array("PolygonVertexIndex", indices);
		_Line("GeometryVersion: 124");
		if (const FbxLayerElementUV* uv = mesh.GetElementUV()) {
			_Open("LayerElementUV: 0");
			_Line("Version: 101");
			_Line("Name: " + Quoted(uv->GetName()));
			_Line("MappingInformationType: \"ByVertice\"");
			_Line("ReferenceInformationType: \"Direct\"");
			std::vector<double> values;
			for (const auto& c : uv->GetDirectArray()) {
				values.push_back(c[0]);
				values.push_back(c[1]);
			}
			_Array("UV", values);
			_Close();
		}
		if (const FbxLayerElementMaterial* material = mesh.GetElementMaterial()) {
			_Open("LayerElementMaterial: 0");
			_Line("Version: 101");
			_Line("Name: \"\"");
			_Line(material->GetMappingMode() == FbxLayerElementMaterial::eAllSame
			        ? "MappingInformationType: \"AllSame\""
			        : "MappingInformationType: \"ByPolygon\"");
			_Line("ReferenceInformationType: \"IndexToDirect\"");
			_Array("Materials", material->GetIndexArray());
			_Close();
		}
		_Open("Layer: 0");
		_Line("Version: 100");
		if (mesh.GetElementMaterial() != nullptr) {
			_Open("LayerElement: ");
			_Line("Type: \"LayerElementMaterial\"");
			_Line("TypedIndex: 0");
			_Close();
		}
		if (mesh.GetElementUV() != nullptr) {
			_Open("LayerElement: ");
			_Line("Type: \"LayerElementUV\"");
			_Line("TypedIndex: 0");
			_Close();
		}
		_Close();
		_Close();
	}

	void _UserPropertiesBlock(const FbxObject& object)
	{
		if (object.UserProperties().empty() && object.UserBoolProperties().empty())
			return;
		_Open("Properties70: ");
		_UserProperties(object);
		_Close();
	}

	void _Lambert(FbxSurfaceLambert& material)
	{
		_Open(_Head(material, "Material"));
		_Line("Version: 102");
		_Line("ShadingModel: \"lambert\"");
		_Line("MultiLayer: 0");
		_Open("Properties70: ");
		_P3("EmissiveColor", "Color", "", "A", material.Emissive().Get());
		_P3("AmbientColor", "Color", "", "A", material.Ambient().Get());
		_P("AmbientFactor", "Number", "", "A", Number(material.AmbientFactor().Component(0)));
		_P3("DiffuseColor", "Color", "", "A", material.Diffuse().Get());
		_P("DiffuseFactor", "Number", "", "A", Number(material.DiffuseFactor().Component(0)));
		_P3("TransparentColor", "Color", "", "A", material.TransparentColor().Get());
		_P("TransparencyFactor", "Number", "", "A",
		    Number(material.TransparencyFactor().Component(0)));
		_UserProperties(material);
		_Close();
		_Close();
	}

	void _Texture(const FbxFileTexture& texture)
	{
		_Open(_Head(texture, "Texture"));
		_Line("Type: \"TextureVideoClip\"");
		_Line("Version: 202");
		_Line("TextureName: " + Quoted("Texture::" + texture.GetName()));
		_Open("Properties70: ");
		_P("UVSet", "KString", "", "", Quoted(texture.GetUVSet()));
		_P("TextureTypeUse", "enum", "", "", std::to_string(int(texture.GetTextureUse())));
		_P("CurrentMappingType", "enum", "", "", std::to_string(int(texture.GetMappingType())));
		_P("UseMaterial", "bool", "", "",
		    texture.GetMaterialUse() == FbxFileTexture::eModelMaterial ? "1" : "0");
		_P("UVSwap", "bool", "", "", texture.GetSwapUV() ? "1" : "0");
		_P("Translation", "Vector", "", "A",
		    Number(texture.GetTranslation()[0]) + "," + Number(texture.GetTranslation()[1]) + ",0");
		_P("Scaling", "Vector", "", "A",
		    Number(texture.GetScale()[0]) + "," + Number(texture.GetScale()[1]) + ",1");
		_P3("Rotation", "Vector", "", "A", texture.GetRotation());
		_UserProperties(texture);
		_Close();
		_Line("FileName: " + Quoted(texture.GetFileName()));
		_Line("RelativeFilename: " + Quoted(texture.GetFileName()));
		_Line("ModelUVTranslation: " + Number(texture.GetTranslation()[0]) + ","
		    + Number(texture.GetTranslation()[1]));
		_Line("ModelUVScaling: " + Number(texture.GetScale()[0]) + ","
		    + Number(texture.GetScale()[1]));
		static constexpr const char* kAlpha[] = {"None", "RGB_Intensity", "Alpha_Black"};
		_Line(std::string("Texture_Alpha_Source: \"") + kAlpha[int(texture.GetAlphaSource()) % 3]
		    + "\"");
		_Line("Cropping: 0,0,0,0");
		_Close();
	}

	// Embedded media: the file's bytes as one quoted Base64 text.
	void _Video(const FbxVideo& video)
	{
		_Open(_Head(video, "Video"));
		_Line("Type: \"Clip\"");
		_Open("Properties70: ");
		_P("Path", "KString", "XRefUrl", "", Quoted(video.GetFileName()));
		_UserProperties(video);
		_Close();
		_Line("UseMipMap: 0");
		_Line("Filename: " + Quoted(video.GetFileName()));
		const std::string& path = video.GetFileName();
		const size_t slash = path.find_last_of('/');
		_Line("RelativeFilename: "
		    + Quoted(slash == std::string::npos ? path : path.substr(slash + 1)));
		if (!video.GetContent().empty())
			_Line("Content: \"" + Base64(video.GetContent()) + "\"");
		_Close();
	}

	void _Skin(const FbxSkin& skin)
	{
		_Open(_Head(skin, "Deformer"));
		_Line("Version: 101");
		_Line("Link_DeformAcuracy: 50");
		_Close();
	}

	void _Cluster(const FbxCluster& cluster)
	{
		_Open(_Head(cluster, "SubDeformer"));
		_Line("Version: 100");
		_Line("UserData: \"\", \"\"");
		_Line("Mode: " + std::to_string(int(cluster.GetLinkMode())));
		_Array("Indexes", cluster.Indices());
		_Array("Weights", cluster.Weights());
		_Matrix("Transform", cluster.GetTransformMatrix());
		_Matrix("TransformLink", cluster.GetTransformLinkMatrix());
		_Close();
	}

	void _Pose(const FbxPose& pose)
	{
		_Open(_Head(pose, "Pose"));
		_Line(std::string("Type: \"") + pose.FileSubClass() + "\"");
		_Line("Version: 100");
		_Line("NbPoseNodes: " + std::to_string(pose.GetCount()));
		for (int32_t i = 0; i < pose.GetCount(); i++) {
			_Open("PoseNode: ");
			_Line("Node: " + std::to_string(pose.GetNode(i)->UniqueID()));
			_Matrix("Matrix", pose.GetMatrix(i));
			_Close();
		}
		_Close();
	}

	void _Stack(const FbxAnimStack& stack)
	{
		_Open(_Head(stack, "AnimStack"));
		_Open("Properties70: ");
		_P("LocalStop", "KTime", "Time", "", std::to_string(stack.Stop().Get()));
		_P("ReferenceStop", "KTime", "Time", "", std::to_string(stack.Stop().Get()));
		_Close();
		_Close();
	}

	void _Plain(const FbxObject& object, const char* prefix)
	{
		_Open(_Head(object, prefix));
		_UserPropertiesBlock(object);
		_Close();
	}

	void _CurveNode(const FbxAnimCurveNode& node)
	{
		_Open(_Head(node, "AnimCurveNode"));
		_Open("Properties70: ");
		for (int32_t i = 0; i < node.ChannelCount(); i++) {
			const std::string name = "d|" + node.ChannelName(i);
			_P(name.c_str(), "Number", "", "A", Number(node.ChannelDefault(i)));
		}
		_Close();
		_Close();
	}

	void _Curve(const FbxAnimCurve& curve)
	{
		_Open(_Head(curve, "AnimCurve"));
		_Line("Default: " + Number(curve.KeyGetCount() > 0 ? curve.KeyGet(0).value : 0.0));
		_Line("KeyVer: 4009");
		std::vector<int64_t> times;
		std::vector<float> values;
		std::vector<int32_t> flags;
		std::vector<float> data;
		std::vector<int32_t> refs;
		for (int32_t i = 0; i < curve.KeyGetCount(); i++) {
			const FbxAnimCurve::Key& key = curve.KeyGet(i);
			times.push_back(key.time.Get());
			values.push_back(key.value);
			int32_t flag = int32_t(key.interpolation);
			if (key.interpolation == FbxAnimCurve::eInterpolationConstant)
				flag |= key.constantMode;
			else if (key.interpolation == FbxAnimCurve::eInterpolationCubic)
				flag |= key.tangentMode;
			flags.push_back(flag);
			data.insert(data.end(), {0.0f, 0.0f, 0.0f, 0.0f});
			refs.push_back(1);
		}
		_Array("KeyTime", times);
		_Array("KeyValueFloat", values);
		_Array("KeyAttrFlags", flags);
		_Array("KeyAttrDataFloat", data);
		_Array("KeyAttrRefCount", refs);
		_Close();
	}

	void _Connection(const FbxObject& source, const FbxObject& destination,
	    const std::string& property)
	{
		std::string line = (property.empty() ? "C: \"OO\"," : "C: \"OP\",")
		    + std::to_string(source.UniqueID()) + "," + std::to_string(destination.UniqueID());
		if (!property.empty())
			line += ", " + Quoted(property);
		_Line(line);
	}

	void _Connections()
	{
		_Open("Connections: ");
		for (const auto& object : fScene.Objects()) {
			const auto* node = dynamic_cast<const FbxNode*>(object.get());
			if (node == nullptr)
				continue;
			if (node->GetParent() != nullptr)
				_Connection(*node, *node->GetParent(), "");
			if (node->GetNodeAttribute() != nullptr)
				_Connection(*node->GetNodeAttribute(), *node, "");
			for (int32_t i = 0; i < node->GetMaterialCount(); i++)
				_Connection(*node->GetMaterial(i), *node, "");
		}
		for (const auto& object : fScene.Objects()) {
			const auto* cluster = dynamic_cast<const FbxCluster*>(object.get());
			if (cluster != nullptr && cluster->GetLink() != nullptr)
				_Connection(*cluster->GetLink(), *cluster, "");
		}
		for (const FbxConnection& c : fScene.Connections())
			_Connection(*c.source, *c.destination, c.property);
		_Close();
	}

	void _Takes()
	{
		_Open("Takes: ");
		const FbxAnimStack* current = fScene.GetCurrentAnimationStack();
		_Line("Current: " + Quoted(current != nullptr ? current->GetName() : std::string()));
		for (const auto& object : fScene.Objects()) {
			const auto* stack = dynamic_cast<const FbxAnimStack*>(object.get());
			if (stack == nullptr)
				continue;
			_Open("Take: " + Quoted(stack->GetName()));
			_Line("FileName: " + Quoted(stack->GetName() + ".tak"));
			const std::string span = std::to_string(stack->Start().Get()) + ","
			    + std::to_string(stack->Stop().Get());
			_Line("LocalTime: " + span);
			_Line("ReferenceTime: " + span);
			_Close();
		}
		_Close();
	}

	const FbxScene& fScene;
	std::string fOut;
	int fIndent = 0;
};

} // namespace

std::string FbxAsciiText(const FbxScene& scene)
{
	return Writer(scene).Run();
}

bool FbxWriteAscii(const FbxScene& scene, const char* path)
{
	if (path == nullptr)
		return false;
	const std::string text = FbxAsciiText(scene);
	// Written beside the target and renamed over it: a full disk leaves the file that was there.
	const SaveTarget target = ResolveSaveTarget(path);
	std::string temporary;
	const int descriptor = target.replace
	    ? CreateSaveTemporary(target.path.c_str(), temporary)
	    : ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
	if (descriptor < 0)
		return false;
	if (target.replace && target.exists)
		(void)::fchmod(descriptor, mode_t(target.mode));
	FILE* file = ::fdopen(descriptor, "wb");
	if (file == nullptr) {
		::close(descriptor);
		if (target.replace)
			std::remove(temporary.c_str());
		return false;
	}
	const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
	const bool closed = std::fclose(file) == 0;
	if (!target.replace)
		return written && closed;
	if (!written || !closed || std::rename(temporary.c_str(), target.path.c_str()) != 0) {
		std::remove(temporary.c_str());
		return false;
	}
	return true;
}

} // namespace vdp
