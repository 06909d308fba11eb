// The library's start-up and exported calls are added with the configuration module.
