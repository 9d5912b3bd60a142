#!/usr/bin/env node
'use strict';
// velk in the current folder: reads velk.in, writes velk.out, prints the report line of a
// failure and exits with velk's status. velk's own program, built for WebAssembly.
require('../lib/velk-program.js');
