// Compiled only to build the precompiled GoogleTest header that every test executable reuses.
