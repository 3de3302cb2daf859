#pragma once
// A small reader of the FBX ASCII our writer produces, for tests: a tree of elements, each
// with its key, its comma-separated values (quotes removed) and its children, plus lookups of
// objects by id and of connections.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

struct FbxTestElement {
	std::string key;
	std::vector<std::string> values;
	std::vector<std::unique_ptr<FbxTestElement>> children;

	const FbxTestElement* Child(const std::string& name) const
	{
		for (const auto& child : children) {
			if (child->key == name)
				return child.get();
		}
		return nullptr;
	}
	std::vector<const FbxTestElement*> All(const std::string& name) const
	{
		std::vector<const FbxTestElement*> found;
		for (const auto& child : children) {
			if (child->key == name)
				found.push_back(child.get());
		}
		return found;
	}
	// The numbers of an array child ("Vertices: *n { a: ... }").
	std::vector<double> Array(const std::string& name) const
	{
		std::vector<double> numbers;
		const FbxTestElement* array = Child(name);
		const FbxTestElement* a = array != nullptr ? array->Child("a") : nullptr;
		if (a != nullptr) {
			for (const auto& v : a->values)
				numbers.push_back(std::strtod(v.c_str(), nullptr));
		}
		return numbers;
	}
	// The values of a "P:" line of Properties70 named name; empty when absent.
	std::vector<std::string> Property(const std::string& name) const
	{
		const FbxTestElement* properties = Child("Properties70");
		if (properties == nullptr)
			return {};
		for (const auto* p : properties->All("P")) {
			if (!p->values.empty() && p->values[0] == name)
				return p->values;
		}
		return {};
	}
	double PropertyNumber(const std::string& name, size_t component = 0) const
	{
		std::vector<std::string> values = Property(name);
		return values.size() > 4 + component ? std::strtod(values[4 + component].c_str(), nullptr)
		                                     : -12345.0;
	}
	int64_t ID() const { return values.empty() ? -1 : std::strtoll(values[0].c_str(), nullptr, 10); }
	// "Model::name" without its class prefix.
	std::string Name() const
	{
		if (values.size() < 2)
			return "";
		const size_t at = values[1].find("::");
		return at == std::string::npos ? values[1] : values[1].substr(at + 2);
	}
};

struct FbxTestConnection {
	std::string kind;
	int64_t source;
	int64_t destination;
	std::string property;
};

class FbxTestFile {
public:
	// False when the braces do not balance or a line has no key.
	bool Parse(const std::string& text)
	{
		fRoot = std::make_unique<FbxTestElement>();
		std::vector<FbxTestElement*> stack{fRoot.get()};
		std::istringstream lines(text);
		std::string line;
		while (std::getline(lines, line)) {
			line = _Trim(line);
			if (line.empty() || line[0] == ';')
				continue;
			if (line == "}") {
				if (stack.size() < 2)
					return false;
				stack.pop_back();
				continue;
			}
			const size_t colon = line.find(':');
			if (colon == std::string::npos)
				return false;
			auto element = std::make_unique<FbxTestElement>();
			element->key = line.substr(0, colon);
			std::string rest = _Trim(line.substr(colon + 1));
			bool opens = false;
			if (!rest.empty() && rest.back() == '{') {
				opens = true;
				rest = _Trim(rest.substr(0, rest.size() - 1));
			}
			element->values = _Split(rest);
			FbxTestElement* raw = element.get();
			stack.back()->children.push_back(std::move(element));
			if (opens)
				stack.push_back(raw);
		}
		if (stack.size() != 1)
			return false;
		_Index();
		return true;
	}

	const FbxTestElement& Root() const { return *fRoot; }
	const FbxTestElement* Objects() const { return fRoot->Child("Objects"); }
	const FbxTestElement* Object(int64_t id) const
	{
		const FbxTestElement* objects = Objects();
		if (objects == nullptr)
			return nullptr;
		for (const auto& child : objects->children) {
			if (child->ID() == id)
				return child.get();
		}
		return nullptr;
	}
	std::vector<const FbxTestElement*> ObjectsOf(const std::string& kind) const
	{
		const FbxTestElement* objects = Objects();
		return objects != nullptr ? objects->All(kind) : std::vector<const FbxTestElement*>{};
	}
	const FbxTestElement* ObjectNamed(const std::string& kind, const std::string& name) const
	{
		for (const auto* object : ObjectsOf(kind)) {
			if (object->Name() == name)
				return object;
		}
		return nullptr;
	}
	const std::vector<FbxTestConnection>& Connections() const { return fConnections; }
	// The objects connected into destination (through the property when one is given).
	std::vector<const FbxTestElement*> Sources(
	    int64_t destination, const std::string& kind, const char* property = nullptr) const
	{
		std::vector<const FbxTestElement*> found;
		for (const auto& c : fConnections) {
			if (c.destination != destination)
				continue;
			if (property != nullptr && c.property != property)
				continue;
			const FbxTestElement* object = Object(c.source);
			if (object != nullptr && (kind.empty() || object->key == kind))
				found.push_back(object);
		}
		return found;
	}
	std::vector<const FbxTestElement*> Destinations(int64_t source, const std::string& kind) const
	{
		std::vector<const FbxTestElement*> found;
		for (const auto& c : fConnections) {
			const FbxTestElement* object = c.source == source ? Object(c.destination) : nullptr;
			if (object != nullptr && (kind.empty() || object->key == kind))
				found.push_back(object);
		}
		return found;
	}
	int64_t ParentOf(int64_t model) const
	{
		for (const auto& c : fConnections) {
			if (c.source == model && c.property.empty()
			    && (c.destination == 0
			        || (Object(c.destination) != nullptr && Object(c.destination)->key == "Model")))
				return c.destination;
		}
		return -1;
	}
	// The curve of a model's property channel ("Lcl Translation", "d|X") on a layer (any layer
	// when layer is -1).
	const FbxTestElement* Curve(int64_t object, const std::string& property,
	    const std::string& channel, int64_t layer = -1) const
	{
		for (const auto& c : fConnections) {
			if (c.destination != object || c.property != property)
				continue;
			if (layer != -1 && !_Connected(c.source, layer))
				continue;
			for (const auto* curve : Sources(c.source, "AnimationCurve", channel.c_str()))
				return curve;
		}
		return nullptr;
	}

private:
	bool _Connected(int64_t source, int64_t destination) const
	{
		for (const auto& c : fConnections) {
			if (c.source == source && c.destination == destination)
				return true;
		}
		return false;
	}
	void _Index()
	{
		fConnections.clear();
		const FbxTestElement* connections = fRoot->Child("Connections");
		if (connections == nullptr)
			return;
		for (const auto* c : connections->All("C")) {
			if (c->values.size() < 3)
				continue;
			fConnections.push_back({c->values[0], std::strtoll(c->values[1].c_str(), nullptr, 10),
			    std::strtoll(c->values[2].c_str(), nullptr, 10),
			    c->values.size() > 3 ? c->values[3] : ""});
		}
	}
	static std::string _Trim(const std::string& text)
	{
		size_t start = text.find_first_not_of(" \t\r");
		if (start == std::string::npos)
			return "";
		size_t end = text.find_last_not_of(" \t\r");
		return text.substr(start, end - start + 1);
	}
	static std::vector<std::string> _Split(const std::string& text)
	{
		std::vector<std::string> values;
		std::string current;
		bool quoted = false;
		bool any = false;
		for (char c : text) {
			if (c == '"') {
				quoted = !quoted;
				any = true;
			} else if (c == ',' && !quoted) {
				values.push_back(_Trim(current));
				current.clear();
			} else {
				current += c;
				any = true;
			}
		}
		if (any || !values.empty())
			values.push_back(quoted ? current : _Trim(current));
		return values;
	}

	std::unique_ptr<FbxTestElement> fRoot;
	std::vector<FbxTestConnection> fConnections;
};
