// exceptions
