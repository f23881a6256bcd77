// The artwork lives in the Qt resource system under ":/"; this library only
// carries it into the program and its tests.
