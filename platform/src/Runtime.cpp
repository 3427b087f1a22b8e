// The object run time: a registry of classes by name with a method table each, and associated
// objects. The built-in classes (the window class and the view classes of view.h) are defined at
// first use and again after a reset, with their original methods.
#include "platform/runtime.h"

#include "UiModel.h"
#include "platform/view.h"
#include "platform/window.h"

#include <map>
#include <memory>

namespace platform::runtime {

// Models classes as named nodes linked to a superclass, each with a table from selector to
// implementation. A lookup climbs the superclass chain to the nearest table holding the selector,
// and replacing a method uses the same search. One state, built at first use, owns the classes and
// a separate table of values attached to objects by address. Class pointers handed out are
// borrowed: they hold until RemoveClass or ResetForTesting.
struct Class {
    std::string name;
    // Not owned; RemoveClass clears it when the superclass goes.
    Class* superclass = nullptr;
    // The transparent comparison lets a string_view be looked up without building a string.
    std::map<std::string, Implementation, std::less<>> methods;
};

namespace {

struct State {
    std::map<std::string, std::unique_ptr<Class>, std::less<>> classes;
    // Keyed by address alone: an entry does not keep its object alive, and stays until it is
    // removed or the state is reset.
    std::map<const void*, std::map<std::string, std::any>> associations;
    State() { DefineBuiltIns(); }
    void DefineBuiltIns();
};

State& TheState() {
    static State state;
    return state;
}

void State::DefineBuiltIns() {
    auto define = [this](const char* name, const char* super) {
        // A name not yet defined makes at() throw, so each superclass has to come before its
        // subclasses in the calls below.
        Class* superclass = super ? classes.at(super).get() : nullptr;
        auto cls = std::make_unique<Class>();
        cls->name = name;
        cls->superclass = superclass;
        classes[name] = std::move(cls);
    };
    define("NSObject", nullptr);
    define("NSResponder", "NSObject");
    define(ui::kWindowClassName, "NSResponder");
    define(ui::kViewClassName, "NSResponder");
    define(ui::kControlClassName, ui::kViewClassName);
    define(ui::kButtonClassName, ui::kControlClassName);
    define(ui::kPopUpButtonClassName, ui::kButtonClassName);
    define(ui::kTextFieldClassName, ui::kControlClassName);
    define(ui::kBoxClassName, ui::kViewClassName);
    define(ui::kTabViewClassName, ui::kViewClassName);
    define(ui::kListClassName, ui::kControlClassName);
    classes.at(ui::kWindowClassName)->methods[ui::kCanBecomeMainSelector] = AsImplementation(&ui::DefaultCanBecomeMain);
}

// The nearest class wins, so a class's own entry hides an inherited one. The const_cast lets
// SetMethodImplementation write to the class found.
Class* HolderOf(const Class* cls, std::string_view selector) {
    for (const Class* each = cls; each; each = each->superclass)
        if (each->methods.contains(selector)) return const_cast<Class*>(each);
    return nullptr;
}

} // namespace

Class* ClassNamed(std::string_view name) {
    const auto found = TheState().classes.find(name);
    return found == TheState().classes.end() ? nullptr : found->second.get();
}

Class* DefineClass(std::string_view name, Class* superclass) {
    // An existing name wins, and the superclass passed in is then ignored.
    if (Class* existing = ClassNamed(name)) return existing;
    auto cls = std::make_unique<Class>();
    cls->name = std::string(name);
    cls->superclass = superclass;
    Class* result = cls.get();
    TheState().classes.emplace(std::string(name), std::move(cls));
    return result;
}

void RemoveClass(std::string_view name) {
    auto& classes = TheState().classes;
    const auto found = classes.find(name);
    if (found == classes.end()) return;
    // Direct subclasses become roots rather than keep a pointer to freed memory, and so lose
    // whatever they inherited through this class.
    for (auto& [ignored, cls] : classes)
        if (cls->superclass == found->second.get()) cls->superclass = nullptr;
    classes.erase(found);
}

std::string ClassName(const Class* cls) {
    return cls ? cls->name : std::string();
}
Class* Superclass(const Class* cls) {
    return cls ? cls->superclass : nullptr;
}

// A class counts as a kind of itself; null on either side gives false.
bool IsKindOf(const Class* cls, const Class* ancestor) {
    if (!ancestor) return false;
    for (const Class* each = cls; each; each = each->superclass)
        if (each == ancestor) return true;
    return false;
}

Implementation MethodImplementation(const Class* cls, std::string_view selector) {
    const Class* holder = HolderOf(cls, selector);
    return holder ? holder->methods.find(selector)->second : nullptr;
}

bool AddMethod(Class* cls, std::string_view selector, Implementation implementation) {
    // Only the class's own table is checked, so an inherited method can be overridden here, while
    // one already present is left alone.
    if (!cls || !implementation || cls->methods.contains(selector)) return false;
    cls->methods.emplace(std::string(selector), implementation);
    return true;
}

// Replaces the entry where it is found, which may be a superclass: if B inherits a method from A,
// replacing it through B changes it for A and its other heirs too. The previous implementation is
// returned, or null when nothing was replaced.
Implementation SetMethodImplementation(Class* cls, std::string_view selector, Implementation implementation) {
    Class* holder = HolderOf(cls, selector);
    if (!holder || !implementation) return nullptr;
    auto& slot = holder->methods.find(selector)->second;
    const Implementation previous = slot;
    slot = implementation;
    return previous;
}

Exception::Exception(std::string name, std::string reason)
    : name_(std::move(name)), reason_(std::move(reason)), what_(name_ + ": " + reason_) {}
Exception::~Exception() = default;
const char* Exception::what() const noexcept {
    return what_.c_str();
}

// For callers that cannot go on without the method: where MethodImplementation gives null, this
// throws and names the class and selector.
Implementation RequireMethod(const Class* cls, std::string_view selector) {
    if (Implementation implementation = MethodImplementation(cls, selector)) return implementation;
    throw Exception("NSInvalidArgumentException",
                    "-[" + ClassName(cls) + " " + std::string(selector) + "]: unrecognized selector sent to instance");
}

void SetAssociatedObject(const void* object, const std::string& key, std::any value) {
    auto& associations = TheState().associations;
    // An empty value means removal, so an empty std::any is never stored.
    if (value.has_value()) {
        associations[object][key] = std::move(value);
        return;
    }
    const auto found = associations.find(object);
    if (found == associations.end()) return;
    found->second.erase(key);
    // Drops the object's entry with its last value, so addresses without values do not pile up.
    if (found->second.empty()) associations.erase(found);
}

std::any AssociatedObject(const void* object, const std::string& key) {
    const auto& associations = TheState().associations;
    const auto found = associations.find(object);
    if (found == associations.end()) return {};
    const auto value = found->second.find(key);
    return value == found->second.end() ? std::any() : value->second;
}

void RemoveAssociatedObjects(const void* object) {
    TheState().associations.erase(object);
}

const void* Application() {
    // Only the address matters: being static, it stays the same for the whole run, even across
    // resets.
    static const char application = 0;
    return &application;
}

void ResetForTesting() {
    State& state = TheState();
    state.associations.clear();
    // Frees the added classes and replaced methods along with the built-ins, so class pointers
    // must be fetched again afterwards.
    state.classes.clear();
    state.DefineBuiltIns();
}

} // namespace platform::runtime
