// Filled in with the demo-database builder.
