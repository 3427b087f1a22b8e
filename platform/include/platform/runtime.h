// The object run time, as much of it as bundles use: classes found by name, instance and class
// methods by selector name that can be replaced at run time, associated objects on any object,
// and the exception the system raises for a message no class answers. Other components of the
// process define classes and methods here; tests define them (or leave them out) as a case needs.
#pragma once

#include <any>
#include <exception>
#include <string>
#include <string_view>

namespace platform::runtime {

struct Class; // opaque; owned by the run time until ResetForTesting

// A method's implementation: a plain function pointer, called by whoever knows its real type
// (for example platform::ui::WindowBoolMethod). Null means "no method".
using Implementation = void (*)();

template <typename F> Implementation AsImplementation(F function) {
    return reinterpret_cast<Implementation>(function);
}
template <typename F> F ImplementationAs(Implementation implementation) {
    return reinterpret_cast<F>(implementation);
}

// The class of that name; null when no component defined it.
Class* ClassNamed(std::string_view name);
// Defines a class (superclass may be null); answers the existing class when the name is taken.
Class* DefineClass(std::string_view name, Class* superclass);
// Removes a class and its methods (a component that supplied it went away). Subclasses lose it as
// their superclass.
void RemoveClass(std::string_view name);
std::string ClassName(const Class* cls);
Class* Superclass(const Class* cls);
// Whether cls is ancestor or cls itself.
bool IsKindOf(const Class* cls, const Class* ancestor);

// Methods, looked up in the class and then its superclasses. Instance and class methods share
// one table per class (a selector names one or the other).
Implementation MethodImplementation(const Class* cls, std::string_view selector); // null when none
// Adds a method to cls itself; false (nothing changed) when cls already has one of that name.
bool AddMethod(Class* cls, std::string_view selector, Implementation implementation);
// Replaces the implementation of the method that lookup finds for cls, in the class that holds it
// (as replacing the implementation of an inherited method does), and answers the previous one.
// Null, with nothing changed, when no such method exists or implementation is null.
Implementation SetMethodImplementation(Class* cls, std::string_view selector, Implementation implementation);

// The exception the system raises where a program sends a message that the receiver does not
// answer (name "NSInvalidArgumentException") and in the few other places this layer says so.
class Exception : public std::exception {
public:
    Exception(std::string name, std::string reason);
    ~Exception() override;
    const char* what() const noexcept override;
    const std::string& Name() const { return name_; }
    const std::string& Reason() const { return reason_; }

private:
    std::string name_;
    std::string reason_;
    std::string what_;
};

// The implementation of selector for cls; throws Exception ("NSInvalidArgumentException",
// "-[<class> <selector>]: unrecognized selector sent to instance") when there is none.
Implementation RequireMethod(const Class* cls, std::string_view selector);

// Associated objects: values kept per object under a key, for as long as the object lives (the
// window model drops a window's associations when it closes). An empty value removes the key.
void SetAssociatedObject(const void* object, const std::string& key, std::any value);
std::any AssociatedObject(const void* object, const std::string& key); // empty when none
void RemoveAssociatedObjects(const void* object);

// The application object (a stable handle, never looked into): the owner of process-wide
// associations.
const void* Application();

// Forgets every class (the built-in ones are defined again with their original methods) and
// every association.
void ResetForTesting();

} // namespace platform::runtime
