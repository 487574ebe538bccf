// window_registry
