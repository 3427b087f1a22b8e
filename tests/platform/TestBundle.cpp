// A tiny bundle for the bundle-registry tests. Its counter lives in a function-local static of an
// inline function, the kind of static that GNU unique symbols would keep alive across dlclose.
inline int& Counter() {
    static int counter = 0;
    return counter;
}

extern "C" int TestBundleNextCount() {
    return ++Counter();
}
