/*
 * Moves registered fields between JSON and memory. fieldCodec picks a table entry of function
 * pointers by field kind. A value kind is finished by its read function, while a reference kind is
 * only checked for shape there and is bound later by its resolve function, which asks a
 * ReferenceResolver for the target. The write functions turn the field back into JSON. Fields
 * arrive as untyped pointers, so an entry's functions must agree on the C++ type stored behind its
 * kind. Bad data ends in sceneFail, which puts the caller's `where` in front of the message.
 */
#include "engine/scene/private/FieldCodec.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/scene/Object.hpp"
#include "engine/scene/SceneError.hpp"
#include "engine/scene/private/ReferenceResolver.hpp"
#include "engine/scene/private/SceneJson.hpp"

namespace zl {

using nlohmann::json;

// Callers depend on this never returning: readColor goes on to its array checks without a return
// in between, and the catch branch of readTemplate has no value to give back.
void sceneFail(const std::string& where, const std::string& what) { throw SceneError(where + ": " + what); }

// Accepts integers as well as fractions, and rounds to the nearest float, so 16777217 is stored as
// 16777216. Null, text and flags are refused.
float readNumber(const json& v, const std::string& where) {
  if (!v.is_number()) sceneFail(where, "expected a number, got " + describeValue(v));
  // Fields hold floats: what a float cannot hold would turn into infinity, and then NaN downstream.
  const float f = v.get<float>();
  // 1e39 is a valid double, so the JSON parse lets it through, but it becomes infinity as a float
  // and is refused here.
  if (!std::isfinite(f)) sceneFail(where, describeValue(v) + " is out of range (a float reaches about 3.4e38)");
  return f;
}

// The braces evaluate left to right, so the first bad component is the one reported. The caller's
// field is assigned only after the three have been read, so a failure leaves it as it was.
Vec3 readVec3(const json& v, const std::string& where) {
  if (!v.is_array() || v.size() != 3) sceneFail(where, "expected [x, y, z], got " + describeValue(v));
  return {readNumber(v[0], where), readNumber(v[1], where), readNumber(v[2], where)};
}

namespace {

// The cast is unchecked. It holds only because fieldCodec pairs each kind with functions that name
// the field's real type, so a wrong pairing would reinterpret memory without any error.
template <class T>
T& as(void* p) {
  return *static_cast<T*>(p);
}

// A braced list of plain numbers becomes a JSON array. The library builds an object only when each
// element is itself a pair that starts with text.
json vec3Json(Vec3 x) { return {x.x, x.y, x.z}; }

// Takes hex text or an array of numbers, and alpha is 1 when left out. Array channels are not
// clamped, so 2.5 or a negative value is kept as given.
Color readColor(const json& v, const std::string& where) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    // Exactly "#" and six or eight hex digits: no signs, spaces or other letters.
    const bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                    s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (ok) {
      // Reads the two digits at i, with index 0 being the '#'. "#FF8000" gives 255/255 = 1,
      // 128/255 = about 0.502 and 0. The digit check above must come first, because stoi throws
      // its own exception type on text it cannot convert.
      auto h = [&](size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.0f; };
      return {h(1), h(3), h(5), s.size() == 9 ? h(7) : 1.0f};
    }
    sceneFail(where, "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a], got " + describeValue(v));
  }
  if (!v.is_array() || (v.size() != 3 && v.size() != 4))
    sceneFail(where, "expected [r, g, b] or [r, g, b, a], got " + describeValue(v));
  return {readNumber(v[0], where), readNumber(v[1], where), readNumber(v[2], where),
          v.size() == 4 ? readNumber(v[3], where) : 1.0f};
}

// Accepts the bare key array or an object that holds it under "keys".
Curve readCurve(const json& v, const std::string& where) {
  // The contains test has to come first, since indexing a const JSON object with a missing key is
  // undefined behaviour. An object without "keys" falls through as itself and is refused by the
  // array check.
  const json& keys = v.is_object() && v.contains("keys") ? v["keys"] : v;
  if (!keys.is_array())
    sceneFail(where, "expected a curve [[time, value, inTangent, outTangent], ...], got " + describeValue(v));
  std::vector<CurveKey> out;
  for (auto& k : keys) {
    if (!k.is_array() || (k.size() != 2 && k.size() != 4))
      sceneFail(where, "curve key must be [t, v] or [t, v, in, out], got " + describeValue(k));
    // The short form gets zero tangents: [0.5, 2] becomes time 0.5, value 2, in 0, out 0.
    CurveKey key{readNumber(k[0], where), readNumber(k[1], where), 0, 0};
    if (k.size() == 4) {
      key.inTangent = readNumber(k[2], where);
      key.outTangent = readNumber(k[3], where);
    }
    out.push_back(key);
  }
  // Keys are handed over in file order; nothing here sorts them or rejects equal times. An empty
  // array is accepted too.
  return Curve(std::move(out));
}

// Null means no template and gives an empty reference without asking the source.
TemplateRef readTemplate(const json& t, const TemplateSource& templates, const std::string& where) {
  if (t.is_null()) return {};
  if (!t.is_string()) sceneFail(where, "expected a template name, got " + describeValue(t));
  try {
    return templates(t.get<std::string>());
  } catch (const SceneError& e) {
    // Rethrows the source's error with this field's location in front, so the message tells which
    // field named the template. Exceptions of other types pass through unchanged.
    sceneFail(where, e.what());
  }
}

// Produces the "path:Type" shape that ReferenceResolver::component splits again at the last colon.
// No component gives JSON null.
json componentPath(Component* t) { return t ? json(t->object().path() + ":" + t->typeName()) : json(); }

// ---------------------------------------------------------------- value kinds

void readFloat(void* p, const FieldInfo&, const json& v, const TemplateSource&, const std::string& where) {
  as<float>(p) = readNumber(v, where);
}
json writeFloat(void* p, const FieldInfo&) { return as<float>(p); }

// A whole number within [lo, hi], however large the JSON number is (get<int>() would wrap it).
int64_t readWhole(const json& v, int64_t lo, int64_t hi, const std::string& where) {
  // The test is on how the number is stored, not on its value: 3.0 is held as a float and is
  // refused, although it is whole.
  if (!v.is_number_integer()) sceneFail(where, "expected a whole number, got " + describeValue(v));
  // Unsigned values are compared as unsigned, because one above the int64_t maximum would turn
  // negative in get<int64_t>() and could pass as small. That branch skips `lo`, so callers must
  // pass a `lo` of at most 0 and a `hi` that is not negative, as readInt and readMask do.
  const bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(hi)
                                           : v.get<int64_t>() >= lo && v.get<int64_t>() <= hi;
  if (!fits)
    sceneFail(where, describeValue(v) + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
  return v.get<int64_t>();
}

void readInt(void* p, const FieldInfo&, const json& v, const TemplateSource&, const std::string& where) {
  // The limits passed are those of int itself, so the narrowing cast cannot change the value.
  as<int>(p) = static_cast<int>(readWhole(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), where));
}
json writeInt(void* p, const FieldInfo&) { return as<int>(p); }

void readBool(void* p, const FieldInfo&, const json& v, const TemplateSource&, const std::string& where) {
  if (!v.is_boolean()) sceneFail(where, "expected true or false, got " + describeValue(v));
  as<bool>(p) = v.get<bool>();
}
json writeBool(void* p, const FieldInfo&) { return as<bool>(p); }

void readString(void* p, const FieldInfo&, const json& v, const TemplateSource&, const std::string& where) {
  if (!v.is_string()) sceneFail(where, "expected text, got " + describeValue(v));
  as<std::string>(p) = v.get<std::string>();
}
json writeString(void* p, const FieldInfo&) { return as<std::string>(p); }

void readVec2(void* p, const FieldInfo&, const json& v, const TemplateSource&, const std::string& where) {
  if (!v.is_array() || v.size() != 2) sceneFail(where, "expected [x, y], got " + describeValue(v));
  as<Vec2>(p) = {readNumber(v[0], where), readNumber(v[1], where)};
}
json writeVec2(void* p, const FieldInfo&) {
  auto x = as<Vec2>(p);
  return {x.x, x.y};
}

void readVec3Field(void* p, const FieldInfo&, const json& v, const TemplateSource&, const std::string& where) {
  as<Vec3>(p) = readVec3(v, where);
}
json writeVec3(void* p, const FieldInfo&) { return vec3Json(as<Vec3>(p)); }

void readColorField(void* p, const FieldInfo&, const json& v, const TemplateSource&, const std::string& where) {
  as<Color>(p) = readColor(v, where);
}
// Writes four numbers whatever form was read, so "#FF0000" comes back as [1, 0, 0, 1].
json writeColor(void* p, const FieldInfo&) {
  auto x = as<Color>(p);
  return {x.r, x.g, x.b, x.a};
}

void readCurveField(void* p, const FieldInfo&, const json& v, const TemplateSource&, const std::string& where) {
  as<Curve>(p) = readCurve(v, where);
}
json writeCurve(void* p, const FieldInfo&) {
  // Starts as an explicit array so that a curve without keys is written as [] and not as null,
  // which readCurve would refuse. The other array writers start the same way.
  json a = json::array();
  // Tangents are written even when they are zero, so a key read as [t, v] comes back in the
  // four-number form.
  for (auto& k : as<Curve>(p).keys()) a.push_back({k.time, k.value, k.inTangent, k.outTangent});
  return a;
}

// The mask is collected in a local and stored at the end, so a bad layer in the list leaves the
// field untouched.
void readMask(void* p, const FieldInfo&, const json& v, const TemplateSource&, const std::string& where) {
  uint32_t m = 0;
  if (v.is_number_integer()) {
    m = static_cast<uint32_t>(readWhole(v, 0, UINT32_MAX, where));
  } else if (v.is_array()) {
    // Each entry sets one bit: [0, 3] gives 1 | 8 = 9. Repeated layers change nothing and an empty
    // list gives 0. The 0 to 31 limit matters because shifting a 32-bit value by 32 or more is
    // undefined.
    for (auto& l : v) m |= 1u << readWhole(l, 0, 31, where + ": layer");
  } else {
    sceneFail(where, "expected a layer mask (a number or a list of layers 0-31), got " + describeValue(v));
  }
  as<LayerMask>(p).value = m;
}
// The list form is not kept: layers [0, 3] are written as the number 9, which readMask also
// accepts.
json writeMask(void* p, const FieldInfo&) { return as<LayerMask>(p).value; }

void readTemplateField(void* p, const FieldInfo&, const json& v, const TemplateSource& t, const std::string& where) {
  as<TemplateRef>(p) = readTemplate(v, t, where);
}
// Only the name is written; reading it back looks the template up again through the
// TemplateSource. An empty reference becomes null, which readTemplate turns into an empty
// reference again.
json writeTemplate(void* p, const FieldInfo&) {
  auto& t = as<TemplateRef>(p);
  return t ? json(t.name) : json();
}

void readFloatArray(void* p, const FieldInfo&, const json& v, const TemplateSource&, const std::string& where) {
  if (!v.is_array()) sceneFail(where, "expected an array of numbers");
  auto& out = as<std::vector<float>>(p);
  // The data replaces the old contents instead of adding to them. Clearing comes before the
  // elements are checked, so after an error the field holds just the elements that preceded the
  // bad one.
  out.clear();
  for (auto& e : v) out.push_back(readNumber(e, where));
}
json writeFloatArray(void* p, const FieldInfo&) { return as<std::vector<float>>(p); }

void readStringArray(void* p, const FieldInfo&, const json& v, const TemplateSource&, const std::string& where) {
  if (!v.is_array()) sceneFail(where, "expected an array of texts");
  auto& out = as<std::vector<std::string>>(p);
  out.clear();
  for (auto& e : v) {
    if (!e.is_string()) sceneFail(where, "expected text, got " + describeValue(e));
    out.push_back(e.get<std::string>());
  }
}
json writeStringArray(void* p, const FieldInfo&) { return as<std::vector<std::string>>(p); }

void readVec3Array(void* p, const FieldInfo&, const json& v, const TemplateSource&, const std::string& where) {
  if (!v.is_array()) sceneFail(where, "expected an array of [x, y, z]");
  auto& out = as<std::vector<Vec3>>(p);
  out.clear();
  for (auto& e : v) out.push_back(readVec3(e, where));
}
json writeVec3Array(void* p, const FieldInfo&) {
  json v = json::array();
  for (auto& x : as<std::vector<Vec3>>(p)) v.push_back(vec3Json(x));
  return v;
}

// A null entry becomes an empty reference instead of being dropped, and writeTemplateArray writes
// it as null again, so the indices of the other entries survive a round trip.
void readTemplateArray(void* p, const FieldInfo&, const json& v, const TemplateSource& t, const std::string& where) {
  if (!v.is_array()) sceneFail(where, "expected an array of template names");
  auto& out = as<std::vector<TemplateRef>>(p);
  out.clear();
  for (auto& e : v) out.push_back(readTemplate(e, t, where));
}
json writeTemplateArray(void* p, const FieldInfo&) {
  json v = json::array();
  for (auto& t : as<std::vector<TemplateRef>>(p)) v.push_back(t ? json(t.name) : json());
  return v;
}

// ---------------------------------------------------------------- reference kinds: checked when read, bound later

void checkSingleRef(void*, const FieldInfo& f, const json& v, const TemplateSource&, const std::string& where) {
  // Leaves the field alone, since the target may not exist yet. Only an operation may be an
  // object, the {"target", "arg"} form that ReferenceResolver::binding takes apart.
  if (!v.is_null() && !v.is_string() && !(f.kind == FieldKind::Operation && v.is_object()))
    sceneFail(where, std::string("expected ") + fieldKindName(f.kind) + ", got " + describeValue(v));
}
// Checks only the outer array. The elements are checked when the array is resolved, by the resolve
// functions themselves or by ReferenceResolver::binding.
void checkRefArray(void*, const FieldInfo& f, const json& v, const TemplateSource&, const std::string& where) {
  if (!v.is_array()) sceneFail(where, std::string("expected ") + fieldKindName(f.kind));
}

void resolveObjectRef(void* p, const FieldInfo&, const json& v, const ReferenceResolver& refs, Object* self,
                      const std::string& where) {
  // Needs checkSingleRef to have passed first: get<std::string>() on another kind of value would
  // throw the JSON library's exception, without the field's location. The result of refs.object
  // can be dereferenced directly because a missing object throws.
  as<ObjectRef>(p) = v.is_null() || v == "" ? ObjectRef() : refs.object(v.get<std::string>(), self, where)->ref();
}
// The field keeps only the bound object, so the file's spelling is lost: a reference read as
// "./Child" is written as whatever path() returns.
json writeObjectRef(void* p, const FieldInfo&) {
  Object* o = as<ObjectRef>(p).get();
  return o ? json(o->path()) : json();
}

void resolveComponentRef(void* p, const FieldInfo& f, const json& v, const ReferenceResolver& refs, Object* self,
                         const std::string& where) {
  // Stores through the FieldInfo instead of as<T>, as the concrete component type is not named
  // here. An optional reference that finds no component arrives as nullptr, just like null.
  f.storeRef(p, v.is_null() || v == "" ? nullptr : refs.component(f, v.get<std::string>(), self, where));
}
// Counts on readRefs giving at least one entry for a single reference; that entry may be null.
json writeComponentRef(void* p, const FieldInfo& f) { return componentPath(f.readRefs(p).front()); }

void resolveOperation(void* p, const FieldInfo&, const json& v, const ReferenceResolver& refs, Object* self,
                      const std::string& where) {
  as<OpBinding>(p) = refs.binding(v, self, where);
}
json writeOperation(void* p, const FieldInfo&) { return as<OpBinding>(p).text; }

void resolveObjectRefArray(void* p, const FieldInfo&, const json& v, const ReferenceResolver& refs, Object* self,
                           const std::string& where) {
  auto& out = as<std::vector<ObjectRef>>(p);
  out.clear();
  for (auto& e : v) {
    if (!e.is_null() && !e.is_string()) sceneFail(where, "expected object paths");
    // A null entry still takes a slot, so positions in the field match those in the file.
    out.push_back(e.is_null() ? ObjectRef() : refs.object(e.get<std::string>(), self, where)->ref());
  }
}
json writeObjectRefArray(void* p, const FieldInfo&) {
  json v = json::array();
  for (auto& r : as<std::vector<ObjectRef>>(p)) v.push_back(r ? json(r->path()) : json());
  return v;
}

void resolveComponentRefArray(void* p, const FieldInfo& f, const json& v, const ReferenceResolver& refs, Object* self,
                              const std::string& where) {
  size_t i = 0;
  for (auto& e : v) {
    if (!e.is_null() && !e.is_string()) sceneFail(where, "expected object paths");
    // The index advances for null entries too: ["A:T", null, "B:T"] stores into slots 0, 1 and 2.
    f.storeRefAt(p, i++, e.is_null() ? nullptr : refs.component(f, e.get<std::string>(), self, where));
  }
}
json writeComponentRefArray(void* p, const FieldInfo& f) {
  json v = json::array();
  for (Component* t : f.readRefs(p)) v.push_back(componentPath(t));
  return v;
}

void resolveOperationArray(void* p, const FieldInfo&, const json& v, const ReferenceResolver& refs, Object* self,
                           const std::string& where) {
  auto& out = as<std::vector<OpBinding>>(p);
  out.clear();
  // Elements need no check here: binding gives an empty binding for null and fails on a malformed
  // one.
  for (auto& e : v) out.push_back(refs.binding(e, self, where));
}
json writeOperationArray(void* p, const FieldInfo&) {
  json v = json::array();
  for (auto& b : as<std::vector<OpBinding>>(p)) v.push_back(b.text);
  return v;
}

}  // namespace

// The entries are function-local statics, so the returned reference stays valid after the call. A
// new kind needs its case here, with read, resolve and write agreeing on one field type. The
// switch has no default label, which lets compilers warn about an enumerator without a case.
const FieldCodec& fieldCodec(FieldKind kind) {
  // Returned for a value outside the cases. Its name can be printed, but its function pointers are
  // null and must not be called.
  static const FieldCodec unknown{nullptr, nullptr, nullptr, "?"};
  switch (kind) {
    case FieldKind::Float: {
      static const FieldCodec c{readFloat, nullptr, writeFloat, "number"};
      return c;
    }
    case FieldKind::Int: {
      static const FieldCodec c{readInt, nullptr, writeInt, "whole number"};
      return c;
    }
    case FieldKind::Bool: {
      static const FieldCodec c{readBool, nullptr, writeBool, "flag"};
      return c;
    }
    case FieldKind::String: {
      static const FieldCodec c{readString, nullptr, writeString, "text"};
      return c;
    }
    case FieldKind::Vec2: {
      static const FieldCodec c{readVec2, nullptr, writeVec2, "2-vector"};
      return c;
    }
    case FieldKind::Vec3: {
      static const FieldCodec c{readVec3Field, nullptr, writeVec3, "3-vector"};
      return c;
    }
    case FieldKind::Color: {
      static const FieldCodec c{readColorField, nullptr, writeColor, "colour"};
      return c;
    }
    case FieldKind::Curve: {
      static const FieldCodec c{readCurveField, nullptr, writeCurve, "curve"};
      return c;
    }
    case FieldKind::Mask: {
      static const FieldCodec c{readMask, nullptr, writeMask, "layer mask"};
      return c;
    }
    case FieldKind::ObjectRef: {
      static const FieldCodec c{checkSingleRef, resolveObjectRef, writeObjectRef, "object reference"};
      return c;
    }
    case FieldKind::ComponentRef: {
      static const FieldCodec c{checkSingleRef, resolveComponentRef, writeComponentRef, "component reference"};
      return c;
    }
    case FieldKind::Template: {
      static const FieldCodec c{readTemplateField, nullptr, writeTemplate, "template"};
      return c;
    }
    // Shares checkSingleRef with the other single references; that function looks at f.kind to
    // allow the object form, so the FieldInfo passed in must carry this same kind.
    case FieldKind::Operation: {
      static const FieldCodec c{checkSingleRef, resolveOperation, writeOperation, "operation binding"};
      return c;
    }
    case FieldKind::FloatArray: {
      static const FieldCodec c{readFloatArray, nullptr, writeFloatArray, "array of numbers"};
      return c;
    }
    case FieldKind::StringArray: {
      static const FieldCodec c{readStringArray, nullptr, writeStringArray, "array of texts"};
      return c;
    }
    case FieldKind::Vec3Array: {
      static const FieldCodec c{readVec3Array, nullptr, writeVec3Array, "array of 3-vectors"};
      return c;
    }
    case FieldKind::ObjectRefArray: {
      static const FieldCodec c{checkRefArray, resolveObjectRefArray, writeObjectRefArray,
                                "array of object references"};
      return c;
    }
    case FieldKind::ComponentRefArray: {
      static const FieldCodec c{checkRefArray, resolveComponentRefArray, writeComponentRefArray,
                                "array of component references"};
      return c;
    }
    case FieldKind::TemplateArray: {
      static const FieldCodec c{readTemplateArray, nullptr, writeTemplateArray, "array of templates"};
      return c;
    }
    case FieldKind::OperationArray: {
      static const FieldCodec c{checkRefArray, resolveOperationArray, writeOperationArray,
                                "array of operation bindings"};
      return c;
    }
  }
  return unknown;
}

// Also supplies the wording of the shape checks above, as in "expected component reference, got a
// number 5".
const char* fieldKindName(FieldKind k) { return fieldCodec(k).name; }

}  // namespace zl
