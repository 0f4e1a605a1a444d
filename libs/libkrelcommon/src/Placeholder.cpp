// Placeholder so the library target exists before its first source lands.
namespace zarn { int krelcommon_placeholder = 0; }
