// Component registration: names, operations, and the checks a run makes when it starts.
#include <gtest/gtest.h>

#include "platform/core/TypeRegistry.h"

using namespace eng;

namespace first {
// Checks how component classes get into a registry and how their operations are called by name.
// Most checks use a registry of their own, so the duplicate made on purpose never reaches the
// program's shared one. The two Twin classes give the name clash, with a private field here to
// probe what COMPONENT does to access. Panel offers an operation for each kind of argument and
// writes every call it gets into a string.
class Twin : public Behaviour {
    COMPONENT(Twin)
    int hidden = 0; // after COMPONENT, still the class's own (private) access
  public:
    int Hidden() const { return hidden; }
};
} // namespace first
namespace second {
// The registry goes by the class name without its namespace, so this clashes with first::Twin.
class Twin : public Behaviour {
    COMPONENT(Twin)
};
} // namespace second

namespace {

// True when `t.hidden` compiles from outside the class. A private member makes the expression
// invalid, which gives false and not a compile error.
template <class T>
concept HasPublicHidden = requires(T t) {
    t.hidden;
};
static_assert(!HasPublicHidden<first::Twin>, "COMPONENT must not open the class up");

class Panel : public Behaviour {
    COMPONENT(Panel)
  public:
    std::string calls;
    void Open() { calls += "open;"; }
    void Level(int n) { calls += "level " + std::to_string(n) + ";"; }
    void Volume(float v) { calls += "volume " + std::to_string(v) + ";"; }
    void Show(bool b) { calls += b ? "show;" : "hide;"; }
    void Say(const std::string& s) { calls += "say " + s + ";"; }
    void Name(std::string s) { calls += "name " + s + ";"; }
    void Target(Ref<GameObject> o) { calls += o ? "target;" : "no target;"; }
    // No argument kind is given here; it follows from each method's parameter type. Say and Name
    // show that a string by reference and one by value both count as String.
    static void Operations(OperationTable<Panel>& ops) {
        ops.Add("Open", &Panel::Open);
        ops.Add("Level", &Panel::Level);
        ops.Add("Volume", &Panel::Volume);
        ops.Add("Show", &Panel::Show);
        ops.Add("Say", &Panel::Say);
        ops.Add("Name", &Panel::Name);
        ops.Add("Target", &Panel::Target);
    }
};

} // namespace

TEST(RegistryTest, ADuplicateNameOrAnEmptyRegistryStopsTheStart) {
    TypeRegistry empty;
    EXPECT_THROW(empty.CheckAtStartUp(), std::logic_error);

    TypeRegistry r;
    r.Register<first::Twin>();
    EXPECT_NO_THROW(r.CheckAtStartUp());
    // The clash is only noted at this point; CheckAtStartUp is what throws.
    r.Register<second::Twin>();
    ASSERT_EQ(r.problems().size(), 1u);
    try {
        r.CheckAtStartUp();
        ADD_FAILURE() << "a duplicate name was accepted";
    } catch (const std::logic_error& e) {
        // The message must give the shared name and both full class names, so that the two can be
        // told apart.
        const std::string m = e.what();
        EXPECT_NE(m.find("'Twin'"), std::string::npos) << m;
        EXPECT_NE(m.find("first::Twin"), std::string::npos) << m;
        EXPECT_NE(m.find("second::Twin"), std::string::npos) << m;
    }
    EXPECT_EQ(r.Find("Twin")->type, std::type_index(typeid(first::Twin))); // the first keeps the name

    // The program's own registrations are clean.
    EXPECT_NO_THROW(TypeRegistry::Get().CheckAtStartUp());
}

TEST(RegistryTest, OperationsTakeTheArgumentTheirParameterNames) {
    TypeRegistry r;
    // Panel has no REGISTER_COMPONENT; Ensure puts it into this registry and returns its entry.
    const TypeInfo& info = r.Ensure<Panel>();
    struct Case {
        const char* op;
        ArgKind kind;
        OpArg arg;
        const char* call;
    };
    const Case cases[] = {
        {"Open", ArgKind::None, {}, "open;"},
        {"Level", ArgKind::Int, 12, "level 12;"},
        {"Volume", ArgKind::Float, 2, "volume 2.000000;"}, // an int is taken for a float
        {"Show", ArgKind::Bool, false, "hide;"},
        {"Say", ArgKind::String, std::string("hi"), "say hi;"},
        {"Name", ArgKind::String, std::string("x"), "name x;"},
        {"Target", ArgKind::Object, {}, "no target;"},
    };
    for (const Case& c : cases) {
        // A new Panel for each case, so `calls` holds just the one call.
        Panel p;
        const Operation* op = info.FindOperation(c.op);
        ASSERT_NE(op, nullptr) << c.op;
        EXPECT_EQ(op->arg, c.kind) << c.op;
        op->call(p, c.arg);
        EXPECT_EQ(p.calls, c.call);
    }
    Panel p;
    // Text is not converted to a number: an argument of the wrong kind throws.
    EXPECT_THROW(info.FindOperation("Level")->call(p, std::string("twelve")), std::invalid_argument);
}
